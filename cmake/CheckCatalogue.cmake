# Fails when a merged catalogue leaves a text of the sources without a
# translation, or with a fuzzy one, and names every such text as its msgid,
# ready to be completed in the catalogue.
#
#   cmake -DCATALOGUE=merged.po -DSOURCE=po/en.po -DMSGATTRIB=... -P CheckCatalogue.cmake

# The msgids of a catalogue's entries, the header's left out.
set(msgids [=[
/^msgid / { inId = 1; id = $0; next }
/^"/ && inId { id = id "\n" $0; next }
/^msgstr/ { if (inId && id != "msgid \"\"") print id "\n"; inId = 0 }
]=])
set(found "")
foreach(kind IN ITEMS untranslated only-fuzzy)
  execute_process(COMMAND ${MSGATTRIB} --${kind} --no-obsolete --no-location ${CATALOGUE}
                  COMMAND awk "${msgids}"
                  OUTPUT_VARIABLE entries RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read ${CATALOGUE}")
  endif()
  if(NOT entries STREQUAL "")
    string(REPLACE "only-fuzzy" "with only a fuzzy translation" heading "${kind}")
    message(NOTICE "${SOURCE}: ${heading}:\n${entries}")
    set(found TRUE)
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${SOURCE} lacks the translations listed above: add them to ${SOURCE}")
endif()
