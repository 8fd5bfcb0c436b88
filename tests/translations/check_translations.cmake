# Fails when a text a person reads has no German translation: lupdate brings a copy of the German
# .ts file up to date with the sources (LIST names them, with -I include folders); a text the
# sources gained since is added unfinished, as is one a translator left unfinished.
#   cmake -DLUPDATE=... -DTS=translations/billable_de.ts -DLIST=sources.lst -DWORK=dir -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS} ${copy})
execute_process(COMMAND ${LUPDATE} -silent -no-obsolete -locations none @${LIST} -ts ${copy}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result}): ${errors}")
endif()

file(READ ${copy} updated)
# Each message whose translation is unfinished, as "context: source".
string(REGEX MATCHALL "<name>[^<]*</name>|<source>[^<]*</source>[^<]*<translation type=\"unfinished\""
       hits "${updated}")
set(context "")
set(untranslated "")
foreach(hit IN LISTS hits)
  if(hit MATCHES "^<name>([^<]*)</name>$")
    set(context "${CMAKE_MATCH_1}")
  elseif(hit MATCHES "^<source>([^<]*)</source>")
    string(APPEND untranslated "\n  ${context}: ${CMAKE_MATCH_1}")
  endif()
endforeach()
if(untranslated)
  message(FATAL_ERROR "Texts without a German translation in ${name} (run the "
                      "update_translations target, then translate them):${untranslated}")
endif()
if(NOT updated MATCHES "<translation>")
  message(FATAL_ERROR "${name} holds no translation at all")
endif()
message(STATUS "Every text of the sources has its translation in ${name}")
