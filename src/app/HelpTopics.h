#pragma once
// HelpTopics: the help pages that windows open by name (besides the pages
// of help tags, AppController::helpPageForTag, and the record windows'
// topics, which follow the record type), so that one list says every page
// the help book must have. Names are paths in the help folder without
// ".html".
#include <array>
#include <string_view>

namespace kl::HelpTopics {

inline constexpr std::string_view kFrontPage = "index";
inline constexpr std::string_view kIndexWindow = "Editing/indwind";
inline constexpr std::string_view kSampleExpressions = "Editing/sampleexpressions";
inline constexpr std::string_view kColumns = "Editing/columns";
inline constexpr std::string_view kFamilyTrees = "Editing/familytrees";
inline constexpr std::string_view kRelated = "Editing/related";
inline constexpr std::string_view kDerevAzeduze = "Editing/derevazeduze";
// A record window whose record has no page of its own.
inline constexpr std::string_view kRecordWindow = "Editing/browser";
inline constexpr std::string_view kScriptLanguage = "Scripting/index";
inline constexpr std::string_view kMultimediaOptions = "Multimedia/mmoptions";
inline constexpr std::string_view kSearching = "Editing/search";

inline constexpr std::array<std::string_view, 11> kNamedPages{
    kFrontPage,    kIndexWindow,   kSampleExpressions, kColumns,           kFamilyTrees, kRelated,
    kDerevAzeduze, kRecordWindow, kScriptLanguage,    kMultimediaOptions, kSearching};

// Kinlore Editor's help folder and the pages its Help menu opens.
inline constexpr std::string_view kEditorHelpFolder = "Kinlore_Editor_Help";
inline constexpr std::string_view kEditorScripting = "ASTools/isscripting";
inline constexpr std::string_view kEditorGeneral = "generel";

}  // namespace kl::HelpTopics
