/*
 * Shows a structure's formatted contents either as plain text or as a web page, deciding anew at
 * each updateStructure(). That method sets the mode, page file and text together, and the
 * constructor, format changes, deletion and removal all go through it. Height in web mode is
 * settled in two steps: sizeToFit() records the request, and finishLoadForFrame() carries it out
 * when the page height is known.
 */
#include "cells/ExpressionFieldCell.h"

#include "cells/CellKinds.h"
#include "cells/CellPane.h"
#include "cells/HTMLPage.h"
#include "cells/LinkHost.h"
#include "foundation/HTMLText.h"
#include "model/GEDCOMObject.h"

namespace kl {

ExpressionFieldCell::ExpressionFieldCell(const CellSeed& seed, std::string className)
    : StaticFieldCell(seed, std::move(className)) {
    // Named with its class because virtual calls made during construction do not reach a derived
    // class's override. There is no pane yet, so a page is prepared here without a model.
    ExpressionFieldCell::updateStructure();
}

void ExpressionFieldCell::setPane(CellPane* pane) {
    StaticFieldCell::setPane(pane);
    watch_.follow(
        pane, structure(),
        [this] {
            setStructure(nullptr);
            updateStructure();
        },
        [this] { return this->pane(); });
}

bool ExpressionFieldCell::respondsTo(std::string_view selector) const {
    return StaticFieldCell::respondsTo(selector) || selector == "setFormat:";
}

bool ExpressionFieldCell::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    if (selector != "setFormat:") return StaticFieldCell::takeProperty(selector, values);
    setFormat(values.empty() ? std::string() : values.front());
    return true;
}

void ExpressionFieldCell::setFormat(const std::string& format) {
    // Builds a fresh format in place of the previous one, so nothing of the old setting carries
    // over.
    format_.emplace().set(format);
    updateStructure();
}

std::string ExpressionFieldCell::cellString() const {
    const auto shown = structure();
    if (!shown) return {};
    return format_ ? format_->apply(std::string(shown->contents())) : std::string(shown->contents());
}

void ExpressionFieldCell::updateStructure() {
    std::string shown = cellString();
    if (isHTMLText(shown) == 0) {
        viewMode_ = kTextMode;
        pageFile_.clear();
        setText(std::move(shown));
        return;
    }
    viewMode_ = kWebMode;
    HTMLPage::Request request;
    request.url = true;
    request.model = OtherRecordWatch::paneModel(pane());
    std::string error;
    pageFile_ = HTMLPage::prepare(shown, request, &error).value_or(std::string());
    // On failure the cell stays in web mode with an empty page file, and the error is reported if
    // there is a pane to report it to.
    if (pageFile_.empty() && pane()) pane()->failedToSaveHTML(error);
    setText(std::move(shown));
}

void ExpressionFieldCell::structureWillRemove() {
    setStructure(nullptr);
    updateStructure();
}

void ExpressionFieldCell::sizeToFit(double extra) {
    if (viewMode_ != kWebMode) {
        StaticFieldCell::sizeToFit(extra);
        return;
    }
    resizePadding_ = extra;
    needsResize_ = true;
}

// Turns the page height into a change of the cell's height. With a page of 200, a padding of 4 and
// a frame of 150 the change is 54, giving 204. The request stays set, so a later load fits the
// cell again.
void ExpressionFieldCell::finishLoadForFrame(double pageHeight) {
    if (!needsResize_) return;
    const double change = pageHeight + resizePadding_ - viewFrame().height;
    if (pane()) pane()->retileCell(*this, change);
    else {
        double wanted = change;
        adjustSizeOnRetile(wanted);
    }
}

// On entry `change` is the wanted difference; on return it is the one really made, read back after
// cellChangedSize() in case that altered the frame. The result is the frame's y, not its height.
double ExpressionFieldCell::adjustSizeOnRetile(double& change) {
    const double before = viewFrame().height;
    CellRect frame = viewFrame();
    frame.height += change;
    setViewFrame(frame);
    cellChangedSize();
    change = viewFrame().height - before;
    return viewFrame().y;
}

}  // namespace kl
