/*
 * Gives the painted invoice page a tree that assistive technology can read. A factory answers Qt's
 * lookup for an InvoiceBox with a document interface whose children are one static-text interface
 * per entry of invoicePageTexts. The children are rebuilt lazily: every childCount, child or
 * indexOfChild call recomputes the texts, and when they differ from the last ones it deletes the
 * registered children and registers new ones. Each child points back to its page for the window,
 * the parent and the rectangle, so every child reports the whole page's rectangle. The factory is
 * installed once per process.
 */
#include "desktop/invoice_page_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>
#include <vector>

#include "desktop/invoice_box.h"

namespace billable {

namespace {

class PageAccessible;

// One text of the page: read-only, without children, where the page is.
class PageTextAccessible : public QAccessibleInterface {
public:
    // Holds a reference to its page; the page deletes its children in dropChildren and in its
    // destructor, so a child is not left pointing at a page that is gone.
    PageTextAccessible(const PageAccessible& page, QString text)
        : page_(page), text_(std::move(text)) {}

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        // Only the name carries the text; description, value and every other kind read empty.
        return t == QAccessible::Name ? text_ : QString();
    }
    // Writes are ignored: the text is replaced only by rebuilding the children from the page.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    const PageAccessible& page_;
    QString text_;
};

// The page: a document whose children are its texts, made anew whenever the texts change.
class PageAccessible : public QAccessibleWidget {
public:
    explicit PageAccessible(InvoiceBox* box) : QAccessibleWidget(box, QAccessible::Document) {}
    ~PageAccessible() override { dropChildren(); }
    PageAccessible(const PageAccessible&) = delete;
    PageAccessible& operator=(const PageAccessible&) = delete;

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& ids = children();
        // An index outside the current children gives nullptr rather than touching ids_.
        if (index < 0 || index >= static_cast<int>(ids.size())) return nullptr;
        // The id was registered in children(), so Qt's registry gives back the PageTextAccessible
        // made there.
        return QAccessible::accessibleInterface(ids[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& ids = children();
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (QAccessible::accessibleInterface(ids[i]) == child) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    const InvoiceBox* box() const { return static_cast<const InvoiceBox*>(object()); }

    // Every child query passes through here, so a const query may rebuild the children. For
    // example, when a deposit is typed, a new labelled text appears, the lists differ, and all old
    // ids are deleted before new ones are registered; until the texts change again the same ids
    // are returned.
    const std::vector<QAccessible::Id>& children() const {
        const QStringList texts = invoicePageTexts(box()->data());
        if (texts != texts_) {
            dropChildren();
            texts_ = texts;
            for (const QString& text : texts)
                ids_.push_back(
                    QAccessible::registerAccessibleInterface(new PageTextAccessible(*this, text)));
        }
        return ids_;
    }

    void dropChildren() const {
        // The registry deletes each interface it owns; ids held elsewhere are no longer valid
        // after this.
        for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
        texts_.clear();
    }

    // The children follow the page's texts, which change behind the interface's back.
    mutable QStringList texts_;
    mutable std::vector<QAccessible::Id> ids_;
};

QWindow* PageTextAccessible::window() const {
    return page_.window();
}

QAccessibleInterface* PageTextAccessible::parent() const {
    return const_cast<PageAccessible*>(&page_);
}

QRect PageTextAccessible::rect() const {
    return page_.rect();
}

}  // namespace

QAccessibleInterface* invoicePageAccessible(const QString& className, QObject* object) {
    auto* box = qobject_cast<InvoiceBox*>(object);
    // Both checks must pass: the object must cast to InvoiceBox, and the class name asked for must
    // be InvoiceBox's own, so lookups under any other class name get nullptr.
    if (!box || className != QLatin1String(InvoiceBox::staticMetaObject.className()))
        return nullptr;
    return new PageAccessible(box);
}

void installInvoicePageAccessibility() {
    // A function-local static is initialised once, so repeated calls never install the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(&invoicePageAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace billable
