// A stored report's title and body, kept out of the undo history.
#include "model/ReportRecord.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "foundation/HTMLText.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"
#include "foundation/Numbers.h"

namespace kl {

namespace {

// `source` is guarded by `mutex`; `own` is atomic and is incremented without the lock.
struct CounterSource {
    std::mutex mutex;
    std::function<std::int64_t()> source;
    std::atomic<std::int64_t> own{0};
};

// Built on the first call, and C++ makes that construction thread-safe, so callers need no set-up
// step before asking for a number.
CounterSource& counterSource() {
    static CounterSource counter;
    return counter;
}

// Stored in the file, so never in the locale's form ("12,000000").
std::string pointSizeText(double size) { return formatFixed(size, 6); }

}  // namespace

void ReportRecord::setReportCounter(std::function<std::int64_t()> source) {
    std::lock_guard lock(counterSource().mutex);
    counterSource().source = std::move(source);
}

// An installed source runs while the mutex is held, so it must not call setReportCounter or
// reportCounter itself: the mutex is not recursive. With no source the process counter answers,
// starting at 1.
std::int64_t ReportRecord::reportCounter() {
    CounterSource& counter = counterSource();
    {
        std::lock_guard lock(counter.mutex);
        if (counter.source) return counter.source();
    }
    return ++counter.own;
}

std::string ReportRecord::viewName() const {
    std::string title = dataWithTag("_TITLE");
    return title.empty() ? "Report ID " + grecordID() : title;
}

std::optional<std::vector<std::string>> ReportRecord::viewTags() const {
    return viewTagWhenPresent("_TITLE");
}

std::string ReportRecord::textForNewRecord(bool) {
    return "1 _TITLE New Report\n1 _BODY report text\n" + createdText();
}

// Relies on the _TITLE line that textForNewRecord puts in; a report without that line is left
// unchanged.
void ReportRecord::insertNewUserText(const std::string& text) {
    const UndoManager::Quiet quiet(undoManager());
    if (auto title = firstChildWithTag("_TITLE")) title->setContents(text);
}

// The guard lasts for the whole method, so changing a line and adding one both stay out of the
// undo history. A null predecessor puts a new line first.
void ReportRecord::setQuietly(const std::string& tag, const std::string& value, bool first) {
    const UndoManager::Quiet quiet(undoManager());
    if (auto line = firstChildWithTag(tag))
        line->setContents(value);
    else
        addStructure(GEDCOMStructure::make(this, 1, tag, value), this, first ? nullptr : lastStructure().get(), false);
}

void ReportRecord::setViewName(const std::string& name) {
    // The number is drawn now, not at installation: with the counter at 3, "Census" is queued as
    // "Census (3)". The replay finds a model and goes straight to setQuietly, so no second number
    // is added.
    if (!model()) {
        const std::string numbered = name + " (" + std::to_string(reportCounter()) + ")";
        deferUntilInstalled([this, numbered] { setViewName(numbered); });
        return;
    }
    setQuietly("_TITLE", name, true);
}

void ReportRecord::setBody(const std::string& text, const std::optional<Font>& font) {
    if (deferUntilInstalled([this, text] { setBody(text); })) return;
    const std::string clean = removeReturns(text);
    setQuietly("_BODY", clean, false);
    // A body set without a font leaves existing _FONT and _SIZE lines as they are.
    if (!font) return;
    setQuietly("_FONT", font->name, false);
    setQuietly("_SIZE", pointSizeText(font->pointSize), false);
}

bool ReportRecord::isHtmlReport() const { return isHTMLText(body()) != 0; }

std::optional<std::string> ReportRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    if (name == "body") return body();
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool ReportRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    if (name != "body") return GEDCOMRecord::klis_setAttribute(name, value, sender);
    // The shared handle keeps the report alive until the dispatched edit has run. Reading the
    // body, by contrast, happens directly on the calling thread.
    auto self = std::static_pointer_cast<ReportRecord>(holdRecord());
    Dispatcher::current().postAndWait([self, value] { self->setBody(value); });
    return true;
}

}  // namespace kl
