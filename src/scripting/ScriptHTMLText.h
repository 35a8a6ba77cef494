#pragma once
// ScriptHTMLText: a script's text made safe to put into a web page, shared
// by the internal SafeHTML command and the outside scriptHTMLSafeText
// command of a document, record or structure. "all" wraps the text in
// paragraphs and turns line ends into paragraph breaks, "interior" only
// does the latter, anything else neither. A text that was HTML already
// keeps its tags, and its record links become what the link formats name
// (record type to file name format), or their plain text.
//
// Thread: a script's thread; the document's records are read on the main
// thread.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kl {

class DocumentScripting;

std::string scriptHTMLSafeText(const std::string& text, const std::string& paragraphOption,
                               const std::optional<std::map<std::string, std::string>>& linkFormats,
                               const std::shared_ptr<DocumentScripting>& document);

}  // namespace kl
