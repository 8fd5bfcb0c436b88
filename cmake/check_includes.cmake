# Fails when a source of one layer includes a header of a layer it may not see.
#
#   cmake -DFOLDER=model -DLAYERS=platform,format,model,storage,... -DSOURCE_DIR=<src>
#         -DSTAMP=<file> -P check_includes.cmake
#
# LAYERS lists every layer, lowest first. The sources in SOURCE_DIR/FOLDER may include their own
# folder and the folders before it; an include of a later folder is an error. Includes that name
# no layer (system and Qt headers, generated ui_*.h) are not looked at. STAMP is touched when the
# folder passes, so the check runs again only when one of its sources changes.

string(REPLACE "," ";" layers "${LAYERS}")
list(FIND layers "${FOLDER}" rank)
if(rank EQUAL -1)
  message(FATAL_ERROR "check_includes: ${FOLDER} is not one of the layers ${LAYERS}")
endif()
math(EXPR visible "${rank} + 1")
list(SUBLIST layers 0 ${visible} allowed)
list(JOIN allowed ", " allowedText)

file(GLOB sources "${SOURCE_DIR}/${FOLDER}/*.h" "${SOURCE_DIR}/${FOLDER}/*.cpp")
set(errors "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z_]+)/.*$" "\\1" target "${line}")
    list(FIND layers "${target}" targetRank)
    if(targetRank GREATER rank)
      file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${source}")
      string(STRIP "${line}" line)
      string(APPEND errors "  ${shown}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR
          "src/${FOLDER} may include only ${allowedText}; these includes run the wrong way:\n"
          "${errors}")
endif()
file(TOUCH "${STAMP}")
