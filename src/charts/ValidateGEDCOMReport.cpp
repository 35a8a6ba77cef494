/*
 * Checks records against the GEDCOM grammar and writes the findings as an HTML list under a
 * summary line. Preparation must succeed first, since it loads the grammar and builds the checker
 * that the later steps use. During the run, compileReport passes each record to its own check
 * along with this report, whose checkStructures runs the grammar checker. Lines to be deleted are
 * only collected in that phase; applyCollectedChanges removes them afterwards, so the records are
 * not altered by this class while it walks them.
 */
#include "charts/ValidateGEDCOMReport.h"

#include "charts/ReportHost.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/PropertyList.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UndoManager.h"
#include "document/GEDCOMDocument.h"
#include "model/GEDCOMGrammar.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {

namespace {
// Corruption bits of records the check still reads: a duplicate ID, an
// extra header or submission record.
constexpr std::uint32_t kCheckedCorruptions = 8 | 32;
}  // namespace

ValidateGEDCOMReport::ValidateGEDCOMReport(GEDCOMDocument& document, ReportHost& host)
    : ReportController(document, host) {}

// Defined where GEDCOMGrammar is a complete type, which destroying the checker requires.
ValidateGEDCOMReport::~ValidateGEDCOMReport() = default;

std::optional<Dictionary> ValidateGEDCOMReport::loadGrammar() {
    const auto path = ResourceFolder::pathForResource("GEDCOMGrammar", "plist");
    if (!path) return std::nullopt;
    return PropertyList::readDictionaryFile(*path);
}

bool ValidateGEDCOMReport::reportPreparation() {
    setTheTitle("GEDCOM Validation Report");
    setReport(theTitle() + " for " + host().displayName());
    auto grammar = loadGrammar();
    if (!grammar) {
        host().alert(kGrammarMissing, "Your copy of Kinlore II might be corrupted.");
        return false;
    }
    grammar_ = std::move(*grammar);
    // The checker is constructed from grammar_, so the member has to be filled first; each
    // preparation replaces both.
    checker_ = std::make_unique<GEDCOMGrammar>(grammar_);
    numBadRecords_ = 0;
    numDeletedCustomTags_ = 0;
    deletions_.clear();
    selRecords_ = getWhichRecords();
    // An empty selection is dropped because a null selRecords_ is what makes the task count and
    // compileReport take the whole index. Keeping the empty list would check nothing.
    if (whichRecords() == kSelectedRecords && selRecords_ && selRecords_->empty()) selRecords_.reset();
    return true;
}

int32_t ValidateGEDCOMReport::totalReportTasks() {
    // The progress total has to follow the same choice of records as compileReport, because
    // checkRecord advances the progress once per record.
    return static_cast<int32_t>(selRecords_ ? selRecords_->size() : recordsIndex().numberOfRecords());
}

void ValidateGEDCOMReport::checkRecord(GEDCOMRecord& record) {
    // Set for the length of the check so that checkStructures can tie each node it is given to
    // this record.
    current_ = &record;
    record.checkGEDCOMOfRecord(reportText(), grammar_, flags_, *this);
    current_ = nullptr;
    incrementDone();
}

void ValidateGEDCOMReport::checkStructures(GEDCOMObject& node, std::vector<std::string>& messages,
                                           std::vector<std::string>& tags, const Dictionary&,
                                           const Value* currentGrammar, int flags) {
    // Outside checkRecord there is no current record, so the node is asked for its own; a node
    // without one is skipped.
    GEDCOMRecord* record = current_ ? current_ : node.theRecord();
    if (!record) return;
    checker_->checkStructures(
        node, *record, messages, tags, currentGrammar, flags,
        [this, record](const StructureRef& line, GEDCOMObject& parent) {
            // The line is noted here and not removed. The entry shares ownership of the record and
            // the parent, so both still exist when the deletions are applied.
            deletions_.push_back(
                {std::static_pointer_cast<GEDCOMRecord>(record->shared_from_this()), line, parent.shared_from_this()});
            incrementDeletedCustomTags();
        });
}

void ValidateGEDCOMReport::compileReport() {
    // The length before any check serves twice: growth beyond it shows that something was
    // reported, and it marks where the summary goes. If the heading ends at 200 and the checks
    // bring the text to 950, the summary is inserted at 200.
    const std::size_t headingEnd = report().size();
    long examined = 0;
    if (selRecords_) {
        for (const auto& record : *selRecords_) {
            if (!stillRunning()) break;
            checkRecord(*record);
        }
        examined = static_cast<long>(selRecords_->size());
    } else {
        for (const auto& list : recordsIndex().lists()) {
            if (!stillRunning()) break;
            // Lists whose type is ListReports or higher are left out of both the check and the
            // examined count.
            if (list->listType() >= ListReports) continue;
            for (const auto& record : list->order()) {
                if (!stillRunning()) break;
                checkRecord(*record);
            }
            examined += static_cast<long>(list->count());
        }
        if (const auto corrupted = recordsIndex().listForType(RecordsIndices::kCorrupted)) {
            for (const auto& record : corrupted->order()) {
                if (!stillRunning()) break;
                // Corrupted records without one of the checked bits are passed over.
                if (record->isCorrupt(kCheckedCorruptions)) checkRecord(*record);
            }
            examined += static_cast<long>(corrupted->count());
        }
    }
    finishNumberDone();

    std::string customTags;
    // The sentence starts with a space because it is appended to either summary below; it stays
    // empty when deletion was not asked for.
    if (flags_ & GEDCOMGrammar::kDeleteCustom) {
        customTags = numDeletedCustomTags_ > 0
                         ? " " + std::to_string(numDeletedCustomTags_) +
                               " unrecognized custom tags were deleted (you can use Undo menu command now if you want "
                               "to restore them)."
                         : " No unrecognized custom tags were deleted.";
    }
    if (report().size() > headingEnd) {
        // The count of bad records is known only after the run, so the summary is inserted ahead
        // of the findings. It also opens the list that the next statement closes behind them.
        reportText().insert(headingEnd, "<p>" + std::to_string(numBadRecords_) + " of " + std::to_string(examined) +
                                            " checked records have warnings or errors in their GEDCOM data." +
                                            customTags + "</p>\n<ol>\n");
        reportText() += "</ol>\n";
    } else {
        reportText() += "<p>All GEDCOM data in " + std::to_string(examined) + " records in this file are valid." +
                        customTags + "</p>\n";
    }
    reportText() += "</div>";
}

void ValidateGEDCOMReport::applyCollectedChanges() {
    // Returning early keeps an empty group out of the undo history.
    if (deletions_.empty()) return;
    UndoManager& undo = document().undo();
    // One group spans all deletions and change dates, so a single Undo brings everything back.
    undo.beginUndoGrouping();
    for (const auto& deletion : deletions_) {
        deletion.record->removeStructure(deletion.line, deletion.parent.get(), nullptr);
        deletion.record->setChangeDate();
    }
    undo.setActionName(kUndoName);
    undo.endUndoGrouping();
    // Clearing lets go of the held records and parents, and a second call then does nothing.
    deletions_.clear();
}

}  // namespace kl
