/*
 * Turns menu and toolbar tags into actions on a document: making and deleting records, opening or
 * setting home records, copying or speaking summaries, and searching outside services.
 * performCommand asks handlesTag first, then dispatches; validateMenuTag decides from a
 * DocumentMenuFacts snapshot, without touching the model, whether an item is enabled. Windows,
 * sheets, questions and the clipboard are reached through the borrowed host, so work that needs an
 * answer continues in a callback after the command has returned. The code here that changes
 * records wraps the change and its links in one undo group.
 */
#include "document/DocumentCommands.h"

#include "dates/DateBridge.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "foundation/FormatText.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "model/FAMRecord.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"
#include "model/ReportOptions.h"

namespace kl {

namespace {

// These numbers are compared with the sex slot of the new family sheet's settings. NoPerson marks
// a person without a name; a missing slot gives 0, which matches none of the four.
enum Sex { NoPerson = -1, Male = 1, Female = 2, Unknown = 3 };

// A library without the key answers it untranslated.
std::string localized(const std::string& key) {
    // With no current library the text stays empty too, so the key is shown in that case as well.
    auto library = LibraryServices::current();
    std::string text = library ? library->localString(key) : std::string();
    return text.empty() ? key : text;
}

// Settings may be shorter than the slots asked for; a slot past the end reads as empty text.
std::string textAt(const Array& settings, std::size_t at) {
    return at < settings.size() ? settings[at].toString() : std::string();
}

// Answers nullptr for a null record as well as for another record type, so callers need a single
// test.
std::shared_ptr<INDIRecord> individual(const std::shared_ptr<GEDCOMRecord>& record) {
    return std::dynamic_pointer_cast<INDIRecord>(record);
}

// Letters, digits and "-._~" stay; everything else, "&", "=", "+" and "#"
// among it, is written as %XX so that a term stays one query value.
std::string encodeQueryValue(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would make the shift below index outside kHex.
    // Text is encoded byte by byte, so a space becomes %20 and the UTF-8 bytes C3 A9 become
    // %C3%A9.
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Line breaks go between lines only, with none at the end; a report that is not an array is taken
// as one text.
std::string joinLines(const Value& report) {
    if (const Array* lines = report.array()) {
        std::string text;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            if (i) text += '\n';
            text += (*lines)[i].toString();
        }
        return text;
    }
    return report.toString();
}

}  // namespace

// All three are held by reference, so they must outlive this object and the sheets it opens.
DocumentCommands::DocumentCommands(GEDCOMModel& model, UndoManager& undo, DocumentCommandsHost& host)
    : model_(model), undo_(undo), host_(host) {}

// ---- validation

DocumentMenuAnswer DocumentCommands::validateMenuTag(int tag, const DocumentMenuFacts& facts) {
    // The second part of the answer is a title, given only by the two family items when they are
    // enabled; their wording follows the selection.
    const auto& key = facts.keyRecord;
    const auto keyPerson = individual(key);
    switch (tag) {
    case kMergeTwoFilesTag: return {facts.openDocuments >= 2, {}};
    case kCopySpecialTag:
    case kReadToMeTag: return {key != nullptr, {}};
    case kFindRelationshipTag:
    case kAncestorsTag: return {keyPerson != nullptr, {}};
    // A family counts only when it has a husband or a wife to start from.
    case kDescendantsTag: {
        if (keyPerson) return {true, {}};
        const auto family = std::dynamic_pointer_cast<FAMRecord>(key);
        return {family && (family->husbandRecord() || family->wifeRecord()), {}};
    }
    case kNewSubmissionTag: return {facts.submissions == 0, {}};
    // The first person's sex is remembered, and the first differing one settles the title as
    // "Family with Spouses". Two "M" give "Family with Husband"; a lone "U", or a selection
    // without people, leaves the item disabled, because an empty optional equals neither "M" nor
    // "F".
    case kNewFamilyWithSpousesTag: {
        std::optional<std::string> first;
        for (const auto& record : facts.selection) {
            const auto person = individual(record);
            if (!person) continue;
            const std::string sex = person->sex();
            if (!first)
                first = sex;
            else if (sex != *first)
                return {true, "Family with Spouses"};
        }
        if (first == "M") return {true, "Family with Husband"};
        if (first == "F") return {true, "Family with Wife"};
        return {false, {}};
    }
    case kNewFamilyWithChildrenTag: {
        std::size_t people = 0;
        for (const auto& record : facts.selection)
            if (individual(record)) ++people;
        if (people == 0) return {false, {}};
        return {true, people == 1 ? "Family with Child" : "Family with Children"};
    }
    default: return {true, {}};
    }
}

// True exactly for the tags performCommand acts on. Within 3100 to 3499 these are 3109 and the
// tags from kHomeRecordTag up; outside it, the new record tags, both ends included.
bool DocumentCommands::handlesTag(int tag) {
    switch (tag) {
    case kCopySpecialTag:
    case kReadToMeTag:
    case kWebSearchTag:
    case kMapSearchTag: return true;
    default:
        // The toolbar's home item carries a tag below the menu's range.
        return (tag >= 3100 && tag < 3500) ? tag == 3109 || tag >= kHomeRecordTag
                                           : tag >= kNewMaleTag && tag <= kNewFamilyWithChildrenTag;
    }
}

// Gathers the host's and the model's present state, so it has to be taken anew before each
// validation.
DocumentMenuFacts DocumentCommands::facts(std::size_t openDocuments) {
    DocumentMenuFacts facts;
    facts.keyRecord = host_.keyWindowRecord();
    facts.selection = host_.keyWindowRecords();
    facts.openDocuments = openDocuments;
    facts.submissions = model_.numberOfType("SUBN");
    return facts;
}

// False means the tag belongs to someone else and nothing was done. True means only that it was
// taken up: the command may still have ended in a beep.
bool DocumentCommands::performCommand(int tag) {
    if (!handlesTag(tag)) return false;
    switch (tag) {
    case kCopySpecialTag: copySpecialCommand(); break;
    case kReadToMeTag: readRecordCommand(); break;
    case kWebSearchTag:
    case kMapSearchTag: tryGoogleSearch(tag); break;
    default:
        // Relies on the home record tags being lower than kNewMaleTag; a home tag above it would
        // make a record instead.
        if (tag >= kNewMaleTag)
            makeNewRecord(tag);
        else
            doHomeRecordCommand(tag);
    }
    return true;
}

// ---- new records

DocumentCommands::RecordPtr DocumentCommands::makeNewRecord(int tag) {
    // The sheet makes its records only when it ends, so there is no record to answer yet.
    if (tag == kNewFamilySheetTag) {
        makeNewFamilyRecord();
        return nullptr;
    }
    // A file has one header; a second would be dropped on saving.
    if (tag == kNewHeaderTag) {
        host_.beep();
        return nullptr;
    }
    // The tag's distance from kNewMaleTag is the index into the record types; a distance with no
    // type there makes a family.
    const std::string type = RecordsIndices::recordTypeAtIndex(tag - kNewMaleTag).value_or("FAM");
    std::vector<RecordPtr> selection;
    if (tag == kNewBookTag || tag == kNewFamilyWithSpousesTag || tag == kNewFamilyWithChildrenTag)
        selection = host_.keyWindowRecords();
    // The new record and its links are undone together. The group is closed below even when no
    // record was made, which keeps begin and end paired.
    undo_.beginUndoGrouping();
    // A new individual is told whether it is male, true for kNewMaleTag alone; other types get an
    // empty value.
    const RecordPtr record = model_.createNewRecordOfType(type, type == "INDI" ? Value(tag == kNewMaleTag) : Value());
    if (record) {
        if (tag == kNewSubmissionTag) {
            if (const RecordPtr header = model_.header()) header->attachLink(*record, "SUBN");
        } else if (tag == kNewFamilyWithSpousesTag || tag == kNewFamilyWithChildrenTag) {
            if (auto family = std::dynamic_pointer_cast<FAMRecord>(record)) {
                // The first "M" becomes the husband and the first "F" the wife. Selecting M, M, F
                // attaches the first and third; further people, and those of another sex, are
                // passed over.
                bool husband = false, wife = false;
                for (const auto& selected : selection) {
                    const auto person = individual(selected);
                    if (!person) continue;
                    if (tag == kNewFamilyWithChildrenTag) {
                        family->attachChild(person, 0);
                        continue;
                    }
                    const std::string sex = person->sex();
                    if (sex == "M" && !husband) {
                        family->attachSpouse(person, "HUSB");
                        husband = true;
                    } else if (sex == "F" && !wife) {
                        family->attachSpouse(person, "WIFE");
                        wife = true;
                    }
                    if (husband && wife) break;
                }
            }
        } else if (tag == kNewBookTag) {
            // Only the individuals of the selection are linked to the book; other selected records
            // are ignored.
            for (const auto& selected : selection)
                if (individual(selected)) record->attachLink(*selected, "_INDI");
        }
        undo_.setActionName(kNewRecord);
    }
    undo_.endUndoGrouping();
    if (!record) return nullptr;
    // Selecting and opening come after the group is closed, so they stay out of the undo step.
    host_.selectRecord(record);
    host_.openRecordLater(record, tag == kNewMultimediaTag);
    return record;
}

void DocumentCommands::makeNewFamilyRecord() {
    // The callback holds this object, which must therefore still exist when the sheet ends.
    host_.showNewFamilySheet([this](int code, const Array& settings) { makeFamilyDidEnd(code, settings); });
}

// Reads four slots starting at `at`: name, sex, birth date, death date. Without a name nobody is
// made and `sex` stays NoPerson, whatever the other slots hold.
std::shared_ptr<INDIRecord> DocumentCommands::makeFirstIndividual(GEDCOMModel& model, const Array& settings,
                                                                  std::size_t at, int& sex) {
    sex = NoPerson;
    const std::string name = textAt(settings, at);
    if (name.empty()) return nullptr;
    sex = at + 1 < settings.size() ? static_cast<int>(settings[at + 1].toInteger(0)) : 0;
    auto person = individual(model.createNewRecordOfType("INDI", Value(sex == Male)));
    if (!person) return nullptr;
    // Creation only distinguished male from not male, so an unknown sex has to be written
    // afterwards.
    if (sex == Unknown) person->setSex("U");
    person->insertNewUserText(name);
    // A date that does not read is left out without a word.
    bool valid = false;
    // The text returned by validateDateString is stored, not the text as typed.
    if (std::string born = validateDateString(textAt(settings, at + 2), valid); valid) person->setBirthDate(born);
    if (std::string died = validateDateString(textAt(settings, at + 3), valid); valid) person->setDeathDate(died);
    return person;
}

// The first person takes slots 0 to 3 and the second slots 4 to 7. Either may come back null,
// independently of the other.
NewPeople DocumentCommands::makeFirstPeople(GEDCOMModel& model, const Array& settings) {
    NewPeople people;
    people.a = makeFirstIndividual(model, settings, 0, people.sexA);
    people.b = makeFirstIndividual(model, settings, 4, people.sexB);
    return people;
}

void DocumentCommands::attachSpouses(GEDCOMRecord& record, const NewPeople& people) {
    auto* family = dynamic_cast<FAMRecord*>(&record);
    if (!family) return;
    // Bound by position: swapping two members of the same type in NewPeople would still compile
    // and exchange the people or their sexes.
    const auto& [a, b, sexA, sexB] = people;
    // The first person's sex decides both roles, so with sexA Female the first is WIFE and the
    // second HUSB, whatever sexB says. The second person's own sex counts only when the first is
    // missing or is neither Male nor Female.
    if (a && (sexA == Male || sexA == Female)) {
        family->attachSpouse(a, sexA == Male ? "HUSB" : "WIFE");
        if (b) family->attachSpouse(b, sexA == Male ? "WIFE" : "HUSB");
    } else if (b && (sexB == Male || sexB == Female)) {
        family->attachSpouse(b, sexB == Male ? "HUSB" : "WIFE");
    }
}

DocumentCommands::RecordPtr DocumentCommands::makeFamilyDidEnd(int code, const Array& settings) {
    // Any code but 1 ends the sheet without making anything.
    if (code != 1) return nullptr;
    undo_.beginUndoGrouping();
    const NewPeople people = makeFirstPeople(model_, settings);
    const RecordPtr family = model_.createNewRecordOfType("FAM");
    if (family) attachSpouses(*family, people);
    // Named even when no family came of it, since the group may already hold the new people. The
    // family is made even when both names were empty.
    undo_.setActionName(kNewFamilyRecord);
    undo_.endUndoGrouping();
    if (!family) return nullptr;
    host_.selectRecord(family);
    host_.openRecordLater(family, false);
    return family;
}

bool DocumentCommands::deleteRecordHere(const RecordPtr& record) {
    if (!record || record->canBeDeleted(1)) return false;
    // Grouped so that one undo brings back the record with whatever else its deletion changed.
    undo_.beginUndoGrouping();
    model_.deleteRecord(record);
    undo_.setActionName("Delete Record");
    undo_.endUndoGrouping();
    return true;
}

// ---- home records

void DocumentCommands::doHomeRecordCommand(int tag) {
    // kHomeRecordTag + 2 gives index 2; kHomeRecordTag itself and any lower tag, such as the
    // toolbar's, give index 0.
    const int n = tag > kHomeRecordTag ? tag - kHomeRecordTag : 0;
    const auto header = std::dynamic_pointer_cast<HEADRecord>(model_.header());
    const std::string id = header ? header->homeRecordAtIndex(n) : std::string();
    // An id that no longer names a record is treated like a missing one and leads on to the offer
    // below.
    if (const RecordPtr home = id.empty() ? nullptr : model_.recordWithID(id)) {
        host_.openRecordLater(home, false);
        return;
    }
    const RecordPtr selected = host_.keyWindowRecord();
    // The selected record is offered only if the header takes a drop of its type; otherwise the
    // user is told how to set a home record.
    if (header && selected && header->respondsToDrop(GEDCOMRecord::dropOperationName(selected->recordType()))) {
        // The answer may come after the header or the record is gone, so neither is kept alive and
        // both are checked again then. The undo manager is held by plain pointer and must outlast
        // the question.
        std::weak_ptr<HEADRecord> weakHeader = header;
        std::weak_ptr<GEDCOMRecord> weakSelected = selected;
        UndoManager* undo = &undo_;
        host_.askQuestion(localized(kNoHomeRecord), formatText(localized(kOfferHomeRecord), {selected->viewName()}),
                          {localized("Yes"), localized("No")}, false, [weakHeader, weakSelected, undo](int button) {
                              const auto head = weakHeader.lock();
                              const auto record = weakSelected.lock();
                              // Button 0 is "Yes", the first of the titles passed.
                              if (button != 0 || !head || !record) return;
                              undo->beginUndoGrouping();
                              head->drop(record);
                              undo->setActionName(kSetHomeRecord);
                              undo->endUndoGrouping();
                          });
        return;
    }
    host_.informationalAlert(localized(kNoHomeRecord), localized(kHowToSetHomeRecord));
}

// ---- summaries

std::string DocumentCommands::copySpecialText(const std::vector<RecordPtr>& records) {
    std::string text;
    for (const auto& record : records) {
        // Types other than the three below get the plain list form. Individuals add ReportSN and
        // ReportFM to what a family has.
        std::uint32_t bits = ReportList;
        const std::string& type = record->recordType();
        if (type == "INDI")
            bits |= ReportBD | ReportBP | ReportDD | ReportDP | ReportSN | ReportCN | ReportMD | ReportMP | ReportSex |
                    ReportFM;
        else if (type == "FAM")
            bits |= ReportBD | ReportBP | ReportDD | ReportDP | ReportCN | ReportMD | ReportMP | ReportSex;
        else if (type == "OBJE")
            bits |= ReportBD | ReportBP;
        // Each summary is followed by an empty line.
        text += joinLines(record->reportDescription(bits)) + "\n\n";
    }
    return text;
}

void DocumentCommands::copySpecialCommand() {
    const std::vector<RecordPtr> records = host_.keyWindowRecords();
    if (records.empty()) {
        host_.beep();
        return;
    }
    host_.setClipboardText(copySpecialText(records));
}

std::string DocumentCommands::readRecordText(const GEDCOMRecord& record) {
    // A submission is spoken as a fixed sentence, without asking the record for a report.
    const std::string& type = record.recordType();
    if (type == "SUBN") return kSubmissionSpeech;
    // The same details as in copySpecialText, but in the spoken form and without ReportFM for
    // individuals.
    std::uint32_t bits = ReportSay;
    if (type == "INDI")
        bits |= ReportBD | ReportBP | ReportDD | ReportDP | ReportSN | ReportCN | ReportMD | ReportMP | ReportSex;
    else if (type == "FAM")
        bits |= ReportBD | ReportBP | ReportDD | ReportDP | ReportCN | ReportMD | ReportMP | ReportSex;
    else if (type == "OBJE")
        bits |= ReportBD | ReportBP;
    std::string text = joinLines(record.reportDescription(bits));
    // Whatever the type, an empty report is replaced, so there is always something to speak.
    return text.empty() ? std::string(kUnknownCustomRecord) : text;
}

void DocumentCommands::readRecordCommand() {
    const RecordPtr record = host_.keyWindowRecord();
    if (!record) {
        host_.beep();
        return;
    }
    host_.speak(readRecordText(*record), 0.5, formatText(localized("Reading record %@"), {record->description()}));
}

bool DocumentCommands::pageLayoutDidEnd(int code, std::optional<int> context) {
    if (code == 0) return false;
    // A missing context also differs from 2 and answers true. Only context 2 posts the
    // notification, and it then answers false as a cancelled layout does.
    if (context != 2) return true;
    NotificationCenter::defaultCenter().post(kTreePageLinesChanged, nullptr);
    return false;
}

// ---- Tempolin

std::optional<std::string> DocumentCommands::tempolinDate(const std::optional<std::string>& text) {
    bool valid = false;
    // Text that was passed in settles the matter: if it does not read as a date, today is used and
    // the selection is never consulted. Without it, readable browser text comes first, then the
    // key record's first date, which may be missing.
    if (text) {
        std::string date = validateDateString(*text, valid);
        return valid ? date : todayDateString();
    }
    if (const auto selected = host_.selectedBrowserText()) {
        std::string date = validateDateString(*selected, valid);
        if (valid) return date;
    }
    if (const RecordPtr record = host_.keyWindowRecord()) return record->firstDate();
    return std::nullopt;
}

void DocumentCommands::openTempolin(const std::optional<std::string>& text) {
    const std::string date = tempolinDate(text).value_or(std::string());
    const std::string download = tempolinDownload_;
    // The reply may arrive later, so the callback takes a copy of the address and the host pointer
    // rather than this object. The host must still exist then.
    DocumentCommandsHost* host = &host_;
    host_.sendDateToTempolin(date, [host, download](bool sent) {
        if (sent) return;
        host->askQuestion(localized(kNoTempolin), localized(kDownloadTempolin),
                          {localized("OK"), localized("Download...")}, true, [host, download](int button) {
                              // Button 1 is "Download..."; with no address set, pressing it opens
                              // nothing.
                              if (button == 1 && !download.empty()) host->openAddress(download);
                          });
    });
}

// ---- outside searches

void DocumentCommands::tryGoogleSearch(int tag) {
    const RecordPtr record = host_.keyWindowRecord();
    if (!record) {
        host_.beep();
        return;
    }
    std::string words;
    // A map search prefers the record's first place; when there is none it falls back to the same
    // words as a web search.
    if (tag == kMapSearchTag) words = record->firstPlace().value_or(std::string());
    if (words.empty()) words = record->googleWords();
    host_.launchSearch(words, tag);
}

void DocumentCommands::tryFamilySearch() {
    const RecordPtr record = host_.keyWindowRecord();
    const std::optional<Value> terms = record ? record->familySearchTerms() : std::nullopt;
    // Points into `terms`, which has to live as long as the list is read. No record, no terms and
    // terms that are not an array all end in the alert.
    const Array* list = terms ? terms->array() : nullptr;
    if (!list) {
        host_.beep();
        host_.criticalAlert(localized(kNoSearchTerms), localized(kSelectForSearch));
        return;
    }
    DocumentCommandsHost::Terms texts;
    for (const auto& term : *list) texts.push_back(term.toString());
    // The sheet always gets four fields: missing terms become empty and extra ones are cut off.
    // familySearchQuery reads them as given names, surname, place and date.
    texts.resize(4);
    host_.showSearchTermsSheet(texts, [this](int code, const DocumentCommandsHost::Terms& entered) {
        famTermsDidEnd(code, entered);
    });
}

std::string DocumentCommands::familySearchQuery(const DocumentCommandsHost::Terms& terms) {
    // A list shorter than four is allowed; a term it lacks counts as empty and is left out of the
    // query.
    auto term = [&](std::size_t at) { return at < terms.size() ? terms[at] : std::string(); };
    // Written date first, then place, given names and surname.
    const std::pair<const char*, std::string> keys[] = {
        {"q.anyDate.from", term(3)}, {"q.anyPlace", term(2)}, {"q.givenName", term(0)}, {"q.surname", term(1)}};
    std::string query;
    // The separator is added only once something precedes it. Terms "Ann", "Lee", "", "" give
    // q.givenName=Ann&q.surname=Lee.
    for (const auto& [key, value] : keys) {
        if (value.empty()) continue;
        if (!query.empty()) query += '&';
        query += key;
        query += '=';
        query += encodeQueryValue(value);
    }
    return query;
}

// Code 1 searches the tree and any other code all collections; famTermsDidEnd has already turned
// away code 0.
std::string DocumentCommands::familySearchAddress(const std::string& base, int code,
                                                  const DocumentCommandsHost::Terms& terms) {
    return base + (code == 1 ? "/search/tree/results?" : "/search/all-collections/results?") +
           familySearchQuery(terms);
}

void DocumentCommands::famTermsDidEnd(int code, const DocumentCommandsHost::Terms& terms) {
    if (code == 0) return;
    // Without a base address there is nothing to open, so the search ends in a beep.
    if (genealogySearch_.empty()) {
        host_.beep();
        return;
    }
    host_.openAddress(familySearchAddress(genealogySearch_, code, terms));
}

}  // namespace kl
