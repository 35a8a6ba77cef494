#include "scripting/ScriptHTMLText.h"

#include "cells/HTMLTextEditing.h"
#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"

namespace kl {

std::string scriptHTMLSafeText(const std::string& text, const std::string& paragraphOption,
                               const std::optional<std::map<std::string, std::string>>& linkFormats,
                               const std::shared_ptr<DocumentScripting>& document) {
    const std::string option = asciiLower(paragraphOption);
    const bool all = option == "all";
    const bool interior = option == "interior";
    bool isHTML = false;
    std::string safe = safeHTMLText(text, all, all || interior, &isHTML);
    // Record links of an HTML text lead nowhere outside the database: they
    // become the file names the formats give, or their plain text.
    if (isHTML) {
        const HTMLTextEditing::LinkFormats* formats = linkFormats ? &*linkFormats : nullptr;
        if (!document || !document->onMain([&](IndexController& index) {
                HTMLTextEditing::convertForExport(safe, formats, &index.gedcomModel());
            }))
            HTMLTextEditing::convertForExport(safe, nullptr, nullptr);
    }
    return safe;
}

}  // namespace kl
