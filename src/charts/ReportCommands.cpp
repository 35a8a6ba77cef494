/*
 * Turns the answers of option sheets into running reports, and report text into report records. A
 * command reads its options from the answer's dictionary, makes the report, sets it up and calls
 * beginReport last, because that call runs the whole report and returns only when its worker has
 * ended. The three relatives commands differ only in the registry kind they pass to
 * relativesReport. addReport and addReportWithFont stand apart: they use nothing of the commands'
 * state, only the model they are given.
 */
#include "charts/ReportCommands.h"


#include "charts/DateCheckReport.h"
#include "charts/FamilyTreeReport.h"
#include "charts/FileInformationReport.h"
#include "charts/GenRelativesReport.h"
#include "charts/ReportHost.h"
#include "charts/HTMLLinksReport.h"
#include "charts/MultimediaSummaryReport.h"
#include "charts/ValidateGEDCOMReport.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "foundation/Numbers.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/ReportRecord.h"

namespace kl {

namespace {

// The report has to be held by a shared_ptr, since ReportController::beginReport calls
// shared_from_this for its worker. The callers' temporary pointer lasts until beginReport returns.
template <class Report>
std::shared_ptr<Report> make(GEDCOMDocument& document, ReportHost& host) {
    return std::make_shared<Report>(document, host);
}

// The record a relatives report is about: the record itself, or the person
// at the root of the tree window a family tree report reads.
std::shared_ptr<GEDCOMRecord> subjectRecord(const std::shared_ptr<Object>& subject) {
    // A null subject fails both casts and comes out as null.
    if (auto tree = std::dynamic_pointer_cast<FamilyTreeSubject>(subject)) return tree->rootRecord();
    return std::dynamic_pointer_cast<GEDCOMRecord>(subject);
}

// The fallback also stands in for a missing key, so a sheet may leave an option out.
int64_t integerOption(const Dictionary& options, const char* key, int64_t fallback) {
    const Value* value = options.get(key);
    return value ? value->toInteger(fallback) : fallback;
}

// The record set a sheet answered: every record, the selection, or an
// album by the album itself.
void takeRecordSet(ReportController& report, const Dictionary& options) {
    const auto which = static_cast<int32_t>(integerOption(options, "whichRecords", ReportController::kAllRecords));
    report.setWhichRecords(which);
    // Choices below kAlbum need no album. For the others beginReport looks the album up again and
    // stops with an alert when it is not found.
    if (which < ReportController::kAlbum) return;
    const Value* album = options.get("album");
    report.setAlbum(AlbumChoice(album ? album->objectAs<RecordsList>() : nullptr));
}

}  // namespace

void ReportCommands::multimediaReport() { make<MultimediaSummaryReport>(document_, host_)->beginReport(); }
void ReportCommands::htmlLinksReport() { make<HTMLLinksReport>(document_, host_)->beginReport(); }
void ReportCommands::fileInformationReport() { make<FileInformationReport>(document_, host_)->beginReport(); }

// Choice 2 gives 3, which includes the bit that choice 1 sets; any other choice, such as the 0
// used when "customTags" is missing, gives 0.
int ReportCommands::flagsForCustomChoice(int64_t choice) { return choice == 1 ? 1 : choice == 2 ? 3 : 0; }

void ReportCommands::validateRecords(const Value& options) {
    const Dictionary* answer = options.dictionary();
    if (!answer) return;
    auto report = make<ValidateGEDCOMReport>(document_, host_);
    report->setFlags(flagsForCustomChoice(integerOption(*answer, "customTags", 0)));
    takeRecordSet(*report, *answer);
    report->beginReport();
}

void ReportCommands::checkFileDates(const Value& options) {
    const Dictionary* answer = options.dictionary();
    if (!answer) return;
    auto report = make<DateCheckReport>(document_, host_);
    report->setDateLimits(*answer);
    takeRecordSet(*report, *answer);
    report->beginReport();
}

bool ReportCommands::relativesReport(const std::string& kind, const Value& options) {
    const Dictionary* answer = options.dictionary();
    // An unknown kind yields an empty maker and is turned down below, before the user is told
    // anything.
    const auto maker = RelativesReportRegistry::maker(kind);
    if (!answer || !maker) return false;
    const Value* subject = answer->get("theRecord");
    // The sheet stays up while a client or another window may delete its
    // subject: a report on a record outside the database would describe
    // someone the user can no longer find.
    if (const auto person = subjectRecord(subject ? subject->object() : nullptr)) {
        // Only a subject that resolves to a record is checked here; with none, the report is still
        // made and begun.
        if (const auto gone = goneText(&document_.gedcomModel(), *person)) {
            host_.alert(*gone, "Nothing was reported.");
            return false;
        }
    }
    auto report = maker(document_, host_);
    if (!report) return false;
    report->setFlags(integerOption(*answer, "outputFlags", 0));
    // Ten generations are used when the sheet names no limit.
    report->setMaxGen(static_cast<int32_t>(integerOption(*answer, "maxGenerations", 10)));
    // The report gets the subject as the sheet gave it, not the root record checked above, so a
    // family tree report can still read its tree window.
    if (subject) report->setRecord(subject->object());
    report->beginReport();
    // True says the report was begun, not that it was completed: beginReport returns nothing, and
    // a cancelled or failed run also ends here.
    return true;
}

bool ReportCommands::ahnentafel(const Value& options) {
    return relativesReport(RelativesReportRegistry::kAhnentafel, options);
}
bool ReportCommands::allRelatives(const Value& options) {
    return relativesReport(RelativesReportRegistry::kAllRelatives, options);
}
bool ReportCommands::familyTree(const Value& options) {
    return relativesReport(RelativesReportRegistry::kFamilyTree, options);
}

std::shared_ptr<ReportRecord> ReportCommands::addReport(GEDCOMModel& model, const std::string& body,
                                                        const std::string& title,
                                                        const std::optional<std::string>& font, double printSize) {
    // One size serves for both showing and printing. Without a font the size has no effect, as
    // "_PSIZE" is written only along with a font.
    return addReportWithFont(model, body, title,
                             font ? std::optional<ReportRecord::Font>(ReportRecord::Font{*font, printSize})
                                  : std::nullopt,
                             printSize);
}

std::shared_ptr<ReportRecord> ReportCommands::addReportWithFont(GEDCOMModel& model, const std::string& body,
                                                                const std::string& title,
                                                                const std::optional<ReportRecord::Font>& font,
                                                                double printSize) {
    // Null when the model's new record is not a ReportRecord; callers must allow for it.
    auto report = std::dynamic_pointer_cast<ReportRecord>(model.createNewRecordOfType("_RPT"));
    if (!report) return nullptr;
    // With the title "Ancestors" and the counter at 4 the record is named "Ancestors (4)".
    report->setViewName(title + " (" + std::to_string(ReportRecord::reportCounter()) + ")");
    report->setBody(body, font);
    if (font && printSize > 0) {
        // Added after setBody, so that lastStructure is asked for once the body is in place.
        report->addStructure(GEDCOMStructure::make(report.get(), 1, "_PSIZE", formatFixed(printSize, 6)), report.get(),
                             report->lastStructure().get(), false);
    }
    return report;
}

}  // namespace kl
