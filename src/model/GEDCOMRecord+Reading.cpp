// A record re-reads its own edited GEDCOM text through the line parser, and
// answers the base forms of the names it shows itself by.
#include "model/GEDCOMParser.h"
#include "model/GEDCOMReader.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"

namespace kl {

namespace {

// Hands a scan of the record's own text to the record.
class OwnTextReader final : public GEDCOMReader {
public:
    // Only a reference is kept, so the record must outlive the reader; in reparse both the reader
    // and the parser are gone when the call returns.
    explicit OwnTextReader(GEDCOMRecord& record) : record_(record) {}
    void parserDidStart() override { record_.parserDidStart(); }
    void parserDidEnd() override {}
    void parserFoundHEAD() override { record_.parserFoundHEAD(); }
    void parserStartRecord(std::string type, std::string recordID, std::string contents, bool verifyID) override {
        record_.parserStartRecord(std::move(type), std::move(recordID), std::move(contents), verifyID);
    }
    void parserLevel(int32_t level, std::string tag, std::string contents, bool custom) override {
        record_.parserLevel(level, std::move(tag), std::move(contents), custom);
    }
    bool parserFoundTRLR() override { return false; }
    void parserClearMemory() override {}
    void parserInvalidRecordID(std::string recordID) override { record_.parserInvalidRecordID(std::move(recordID)); }
    void parserInvalidLevelOrder() override { record_.parserInvalidLevelOrder(); }
    void parserInvalidTag() override { record_.parserInvalidTag(); }
    void parserNoLevelLine(std::string text) override { record_.parserNoLevelLine(std::move(text)); }

private:
    GEDCOMRecord& record_;
};

}  // namespace

// The parser reports to the reader, which passes the events on to the parser methods below. Those
// clear the record first and then refill it line by line.
bool GEDCOMRecord::reparse(std::string text) {
    GEDCOMParser parser(std::move(text));
    OwnTextReader reader(*this);
    parser.setDelegate(&reader);
    // The text stands for this one record, so the scan is limited to a single record.
    parser.setMaximumRecords(1);
    // Text that is not GEDCOM at all is refused before any report, so the
    // record keeps the lines it had.
    const bool parsed = parser.parse();
    // The new lines are simplified only after a successful parse; a refused text skips this step
    // and the caller gets false.
    if (parsed) simplifyGEDCOMInMode(0);
    return parsed;
}

// Empties the record for the lines to come. The old corrupt bits must be saved before they are
// cleared, since the invalid-line methods below then build up a fresh set. The pending record ID
// is dropped too, so one left from an earlier edit does not carry over.
void GEDCOMRecord::parserDidStart() {
    setStructures({});
    priorCorrupt_ = corrupt();
    setCorrupt(0);
    setChangeToRecordID(std::nullopt);
}

// A header takes the same path as other records, with "HEAD" standing in for type, ID and contents
// alike.
void GEDCOMRecord::parserFoundHEAD() { parserStartRecord("HEAD", "HEAD", "HEAD", false); }

void GEDCOMRecord::parserStartRecord(std::string type, std::string recordID, std::string contents, bool) {
    // A different type is reported but does not stop the reading: recordType() stays as it was,
    // and the lines that follow are still taken in.
    if (type != recordType()) {
        ModelAlerts::current()->runAlert(ModelAlerts::Style::Critical,
                                         "The type of record cannot be changed in the source editor.",
                                         "You tried to change a " + recordType() + " record to a " + type +
                                             " record; it will remain a " + recordType() + " record.",
                                         {});
    }
    // This asks about the record itself, not the text: a header takes neither text nor a new ID
    // from its first line.
    if (isType("HEAD")) return;
    takeRecordText(GEDCOMParser::recordText(recordID, contents));
    // A changed ID is only noted here, while grecordID_ keeps its value. The ID is moved away, so
    // this has to come after recordText has used it.
    if (recordID != grecordID_) setChangeToRecordID(std::move(recordID));
}

void GEDCOMRecord::parserLevel(int32_t level, std::string tag, std::string contents, bool) {
    addLevel(level, std::move(tag), std::move(contents));
}

// Only the corrupt bit records the bad ID; its text is not kept. A line without a level, in
// contrast, has its text handed to addNoLevel.
void GEDCOMRecord::parserInvalidRecordID(std::string) { setCorruptBit(CorruptInvalidID); }
void GEDCOMRecord::parserInvalidLevelOrder() { setCorruptBit(CorruptMisorderedLevels); }
void GEDCOMRecord::parserInvalidTag() { setCorruptBit(CorruptInvalidTag); }
void GEDCOMRecord::parserNoLevelLine(std::string text) { addNoLevel(std::move(text)); }

// ---- names of a record

std::string GEDCOMRecord::viewName() const { return "Record ID " + grecordID_; }

// The base name is built from the record ID, so there is nothing to store and the given name is
// ignored.
void GEDCOMRecord::setViewName(const std::string&) {}

// The base answer is no spouse; neither argument is read or written.
std::shared_ptr<GEDCOMRecord> GEDCOMRecord::spouse(StructureRef*, std::size_t) { return nullptr; }

// With kReportList set the answer is an array of two labelled texts, otherwise one sentence. Type,
// name and ID all go through report::text with the same options.
Value GEDCOMRecord::reportDescription(std::uint32_t options) const {
    const std::string type = report::text(recordType(), options);
    if (options & kReportList)
        return Value(Array{Value("Record Type: " + type), Value("Name: " + report::text(viewName(), options))});
    return Value("This custom record has tag " + type + " and record ID " + report::text(grecordID_, options));
}

}  // namespace kl
