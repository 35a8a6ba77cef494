#include "browser/EventCopy.h"

#include <algorithm>

#include "dates/DateBridge.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"
#include "model/TagMatch.h"
#include "model/ValueLines.h"

namespace kl {

namespace {

std::vector<const char*> listsFor(const GEDCOMRecord& record) {
    if (record.isType("INDI")) return {"INDIEvents", "INDIAttributes", "INDIOrdinances"};
    if (record.isType("FAM")) return {"FAMEvents", "FAMOrdinances"};
    return {};
}

bool takesEvents(const GEDCOMRecord& record) { return record.isType("INDI") || record.isType("FAM"); }

bool isLinkKeepingBackLinks(const std::string& tag) {
    return tag == "NOTE" || tag == "SOUR" || tag == "OBJE" || tag == "_LOG";
}

using PastedLine = std::tuple<int, std::string, std::string>;

// The list's lines as [level, tag, contents], or nullopt when one of them
// could not have been typed into a record window: a tag of more than one
// word, a value of more than one line (longer texts travel as CONT and
// CONC lines), the event not at level 1, a line of it above level 2, or a
// line more than one level below the line above it. Such a line would
// write GEDCOM that reads back as other lines, even other records.
std::optional<std::vector<PastedLine>> checkedLines(const Array& lines) {
    std::vector<PastedLine> checked;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const Array* parts = lines[i].array();
        if (!parts || parts->size() != 3) return std::nullopt;
        if (!(*parts)[0].isInteger() || !(*parts)[1].isString() || !(*parts)[2].isString()) return std::nullopt;
        const auto level = (*parts)[0].toInteger();
        std::string tag = (*parts)[1].toString();
        std::string contents = (*parts)[2].toString();
        if (!isTagWord(tag) || contents.find_first_of("\r\n") != std::string::npos) return std::nullopt;
        if (i == 0 ? level != 1 : level < 2 || level > std::get<0>(checked.back()) + 1) return std::nullopt;
        // CONT and CONC go on the value of the line right above them, as a
        // read folds them; anywhere else they would continue another line.
        if (tag == "CONT" || tag == "CONC") {
            if (i == 0 || level != std::get<0>(checked.back()) + 1) return std::nullopt;
            auto& value = std::get<2>(checked.back());
            if (tag == "CONT") value.push_back('\n');
            value += contents;
            continue;
        }
        checked.emplace_back(static_cast<int>(level), std::move(tag), std::move(contents));
    }
    return checked;
}

}  // namespace

bool EventCopy::acceptsTag(const GEDCOMRecord& record, const std::string& tag) {
    if (!takesEvents(record)) return true;
    const auto library = LibraryServices::current();
    for (const char* name : listsFor(record)) {
        const auto tags = library->tagList(name);
        if (tags && std::find(tags->begin(), tags->end(), tag) != tags->end()) return true;
    }
    return false;
}

StructureRef EventCopy::eventToCopy(GEDCOMRecord& record, const GEDCOMObject* structure) {
    if (!structure || !takesEvents(record) || structure == &record) return nullptr;
    // Climb to the line whose parent is the record itself.
    const GEDCOMObject* line = structure;
    for (;;) {
        auto parent = record.parentOfStructure(line);
        if (!parent) return nullptr;
        if (parent.get() == &record) break;
        line = parent.get();
    }
    for (const auto& child : record.structures())
        if (child.get() == line) return acceptsTag(record, child->gtag()) ? child : nullptr;
    return nullptr;
}

Array EventCopy::pasteboardArray(const GEDCOMStructure& event, const std::string& documentName) {
    // A value of several lines travels as a file holds it, its first line
    // followed by one CONT line for each further one, since a paste takes
    // only values of one line.
    Array rows;
    event.appendGEDCOMArray(rows);
    Array lines;
    lines.reserve(rows.size() + 1);
    for (const Value& row : rows) {
        const Array& parts = *row.array();
        const std::string contents = parts[2].toString();
        if (!hasLineBreak(contents)) {
            lines.push_back(row);
            continue;
        }
        const int level = static_cast<int>(parts[0].toInteger());
        bool first = true;
        forEachValueLine(contents, [&](std::string_view part) {
            lines.push_back(Value(first ? GEDCOMObject::gedcomRow(level, parts[1].toString(), std::string(part))
                                        : GEDCOMObject::gedcomRow(level + 1, "CONT", std::string(part))));
            first = false;
        });
    }
    lines.push_back(Value(documentName));
    return lines;
}

std::optional<std::pair<int, int>> EventCopy::ageRange(const std::string& birthDate, const std::string& eventDate) {
    if (birthDate.empty() || eventDate.empty()) return std::nullopt;
    const SDN birthEarliest = earliestSdnForDate(birthDate);
    const SDN birthLatest = latestSdnForDate(birthDate);
    const SDN eventEarliest = earliestSdnForDate(eventDate);
    const SDN eventLatest = latestSdnForDate(eventDate);
    if (birthEarliest <= 0 || birthLatest <= 0 || eventEarliest <= 0 || eventLatest <= 0) return std::nullopt;
    const auto years = [](SDN from, SDN to) { return static_cast<int>((to - from) / 365.2425); };
    return std::pair{years(birthLatest, eventEarliest), years(birthEarliest, eventLatest)};
}

EventCopy::Paste EventCopy::paste(const Array& lines, bool sameDocument, GEDCOMRecord& record, GEDCOMModel& model) {
    // The last element names the document; an event needs at least its
    // own line before it.
    if (lines.size() < 2) return {};
    const auto checked = checkedLines(lines);
    if (!checked) return {Paste::Malformed, {}};
    const PastedLine& first = checked->front();
    const std::string tag = std::get<1>(first);
    if (!acceptsTag(record, tag)) return {Paste::WrongTag, tag};
    const bool individual = record.isType("INDI");

    struct Line {
        int level;
        std::string tag;
        std::string contents;
        std::shared_ptr<GEDCOMRecord> linked;
    };
    std::vector<Line> kept;
    std::string eventDate;
    std::string copiedAge;
    // A line left out takes its lower lines with it (a citation's PAGE and
    // DATA): they would otherwise land below the line before it.
    std::optional<int> leftOutAt;
    for (std::size_t i = 1; i < checked->size(); ++i) {
        auto [level, lineTag, contents] = (*checked)[i];
        if (leftOutAt && level > *leftOutAt) continue;
        leftOutAt.reset();
        std::shared_ptr<GEDCOMRecord> linked;
        if (lineTag == "AGE" && level == 2 && !individual) {
            leftOutAt = level;
            continue;
        }
        // A citation with text in place of an ID is no link and stays.
        const bool isLink = contents.size() > 2 && contents.front() == '@' && contents.back() == '@';
        if (isLink && (lineTag == "SOUR" || lineTag == "OBJE" || lineTag == "NOTE" || lineTag == "FAMS" ||
                       lineTag == "_LOG")) {
            const std::string type = lineTag == "FAMS" ? "FAM" : lineTag;
            linked = sameDocument ? model.recordWithID(contents, type) : nullptr;
            if (!linked) {
                leftOutAt = level;
                continue;
            }
        }
        if (lineTag == "DATE" && level == 2 && eventDate.empty()) eventDate = contents;
        if (lineTag == "AGE" && level == 2 && copiedAge.empty()) copiedAge = contents;
        kept.push_back({level, std::move(lineTag), std::move(contents), std::move(linked)});
    }

    // The copied age was another person's: work it out again from this
    // one's birth, or leave it out when that cannot be done.
    std::optional<std::string> newAge;
    if (individual && !copiedAge.empty()) {
        if (const auto range = ageRange(static_cast<const INDIRecord&>(record).birthDate(), eventDate))
            newAge = range->first == range->second
                         ? std::to_string(range->first)
                         : std::to_string(range->first) + " to " + std::to_string(range->second);
    }

    auto event = GEDCOMStructure::make(&record, 1, tag, std::get<2>(first));
    std::vector<std::string> newPlaces;
    std::vector<std::shared_ptr<GEDCOMRecord>> backLinked;
    bool ageDone = false;
    std::optional<int> ageLeftOutAt;
    for (auto& kept1 : kept) {
        if (ageLeftOutAt && kept1.level > *ageLeftOutAt) continue;
        ageLeftOutAt.reset();
        if (kept1.tag == "AGE" && kept1.level == 2 && individual && !ageDone) {
            ageDone = true;
            if (!newAge) {
                ageLeftOutAt = kept1.level;
                continue;
            }
            kept1.contents = *newAge;
        }
        if (kept1.tag == "PLAC" && !kept1.contents.empty() && !model.placeForName(kept1.contents))
            newPlaces.push_back(kept1.contents);
        if (kept1.linked && isLinkKeepingBackLinks(kept1.tag)) backLinked.push_back(kept1.linked);
        event->addLevel(kept1.level, kept1.tag, kept1.contents);
    }

    UndoManager* undo = record.undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const auto& name : newPlaces)
        if (!model.placeForName(name)) model.createNewRecordOfType("_PLC", Value(name));
    const GEDCOMObject* last = record.structures().empty() ? nullptr : record.structures().back().get();
    record.addStructure(event, &record, last, false);
    for (const auto& linked : backLinked) linked->attachCrossRef(record);
    if (undo) {
        undo->setActionName("Paste Event");
        undo->endUndoGrouping();
    }
    return {Paste::Pasted, tag};
}

}  // namespace kl
