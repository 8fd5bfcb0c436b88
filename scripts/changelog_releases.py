#!/usr/bin/env python3
"""Turns the released sections of CHANGELOG.md into what the package needs: the AppStream
<releases> element of the metainfo file, or a Debian changelog.

    changelog_releases.py metainfo CHANGELOG.md TEMPLATE OUTPUT VERSION
    changelog_releases.py debian CHANGELOG.md OUTPUT VERSION MAINTAINER

A section is "## [X.Y.Z] - YYYY-MM-DD"; "## [Unreleased]" is left out. Fails when VERSION has no
section, so that a package never goes out without its release notes.
"""
import datetime
import html
import re
import sys
import textwrap

SECTION = re.compile(r"^## \[(?P<version>[^\]]+)\](?: - (?P<date>\d{4}-\d{2}-\d{2}))?\s*$")


def releases(changelog_text):
    """[(version, date, [("p", text) | ("h", heading) | ("li", text)])], newest first."""
    found = []
    current = None
    paragraph = []

    def flush():
        if current is not None and paragraph:
            kind = "li" if paragraph[0].startswith("- ") else "p"
            text = " ".join(line.strip() for line in paragraph)
            current[2].append((kind, text[2:] if kind == "li" else text))
        paragraph.clear()

    for line in changelog_text.splitlines():
        match = SECTION.match(line)
        if match:
            flush()
            current = None
            if match.group("date"):
                current = (match.group("version"), match.group("date"), [])
                found.append(current)
            continue
        if current is None:
            continue
        if line.startswith("### "):
            flush()
            current[2].append(("h", line[4:].strip()))
        elif not line.strip():
            flush()
        elif line.startswith("- "):
            flush()
            paragraph.append(line)
        else:
            paragraph.append(line)
    flush()
    return found


def inline_markup(text):
    """Markdown emphasis and code as AppStream's <em> and <code>, everything else escaped."""
    text = html.escape(text, quote=False)
    text = re.sub(r"`([^`]+)`", r"<code>\1</code>", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"<em>\1</em>", text)
    return text


def plain(text):
    return re.sub(r"\*\*([^*]+)\*\*|`([^`]+)`", lambda m: m.group(1) or m.group(2), text)


def metainfo_releases(found):
    out = ["  <releases>"]
    for version, date, blocks in found:
        out.append(f'    <release version="{version}" date="{date}">')
        out.append("      <description>")
        in_list = False
        for kind, text in blocks:
            if kind == "li" and not in_list:
                out.append("        <ul>")
                in_list = True
            if kind != "li" and in_list:
                out.append("        </ul>")
                in_list = False
            if kind == "h":
                out.append(f"        <p>{html.escape(text, quote=False)}:</p>")
            elif kind == "p":
                out.append(f"        <p>{inline_markup(text)}</p>")
            else:
                out.append(f"          <li>{inline_markup(text)}</li>")
        if in_list:
            out.append("        </ul>")
        out.append("      </description>")
        out.append("    </release>")
    out.append("  </releases>")
    return "\n".join(out)


def debian_changelog(found, maintainer):
    out = []
    for version, date, blocks in found:
        out.append(f"billable ({version}) unstable; urgency=medium")
        out.append("")
        heading = ""
        for kind, text in blocks:
            if kind == "h":
                heading = text
            elif kind == "li":
                item = (heading + ": " if heading else "") + plain(text)
                out.extend(textwrap.wrap(item, 78, initial_indent="  * ",
                                         subsequent_indent="    "))
        day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        out.append("")
        out.append(f" -- {maintainer}  {day.strftime('%a, %d %b %Y %H:%M:%S +0000')}")
        out.append("")
    return "\n".join(out)


def main(argv):
    mode = argv[1]
    with open(argv[2], encoding="utf-8") as f:
        found = releases(f.read())
    version = argv[5] if mode == "metainfo" else argv[4]
    if not any(v == version for v, _, _ in found):
        sys.exit(f"{argv[2]}: no section \"## [{version}] - YYYY-MM-DD\" for the version packaged")
    if mode == "metainfo":
        with open(argv[3], encoding="utf-8") as f:
            template = f.read()
        text = template.replace("@RELEASES@", metainfo_releases(found))
        text = text.replace("@PROJECT_VERSION@", version)
        output = argv[4]
    elif mode == "debian":
        text = debian_changelog(found, argv[5])
        output = argv[3]
    else:
        sys.exit(f"unknown mode {mode}")
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
