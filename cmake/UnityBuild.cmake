# CI builds with -DCMAKE_UNITY_BUILD=ON: each target's sources are compiled
# in batches, so the Qt, GoogleTest and standard headers are read once a
# batch instead of once a file. The files below keep a helper of their own
# under a name another file of their target also uses (in an anonymous
# namespace, or a macro), so they are compiled alone. A new file that clashes
# in a batch goes here too.
set(KL_UNITY_ALONE
  src/app/LibraryFolder.cpp
  src/app/Preferences+Tables.cpp
  src/app/ui/PreferencesController.cpp
  src/cells/LinkButton.cpp
  tests/charts/ChartBoxCommandsTest.cpp
  src/charts/ui/ReportSheets.cpp
  src/dates/ExactDate+Format.cpp
  src/document/GEDCOMDocument+Reading.cpp
  src/document/GEDCOMDocument+Saving.cpp
  src/document/GEDCOMModel+PackageWriting.cpp
  src/editor/TextEditing.cpp
  src/foundation/HTMLText.cpp
  src/index/IndexController+Commands.cpp
  src/index/ui/ColumnSheet.cpp
  src/index/ui/IndexToolbarWidget.cpp
  src/index/ui/MergeOptions.cpp
  src/index/ui/SearchPanel.cpp
  src/model/FAMRecord+Events.cpp
  src/model/ModelAlerts.cpp
  src/model/OBJERecord+Paths.cpp
  src/model/OBJERecord.cpp
  src/model/RecordNumbers.cpp
  src/places/PlaceEventsReport.cpp
  src/script/CommandParcer.cpp
  src/scripting/ui/ScriptDialogs.cpp
  src/scripting/ui/ScriptsDesktop.cpp
  src/scripting/ui/TaskWrapper.cpp
  src/scripting/ui/UserInputPanel.cpp
  tests/browser/LinkButtonTest.cpp
  tests/charts/AllRelativesReportTest.cpp
  tests/charts/FamilyTreeReportTest.cpp
  tests/dates/DateFormatTest.cpp
  tests/document/FamilyRecordTest.cpp
  tests/document/ImportLosesNothingTest.cpp
  tests/document/NoteRecordTest.cpp
  tests/document/SampleRoundTripTest.cpp
  tests/foundation/UserDefaultsTest.cpp
  tests/script/ExpressionHooksTest.cpp
  tests/script/ExpressionTest.cpp
)

function(_kl_unity_alone directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${directory}" NORMALIZE OUTPUT_VARIABLE full)
      cmake_path(RELATIVE_PATH full BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE relative)
      if(relative IN_LIST KL_UNITY_ALONE)
        set_source_files_properties("${full}" TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _kl_unity_alone("${child}")
  endforeach()
endfunction()

if(CMAKE_UNITY_BUILD)
  _kl_unity_alone("${CMAKE_SOURCE_DIR}")
endif()
