/*
 * Collects a person's ancestors with their pedigree numbers and writes them out as HTML, with the
 * big-number arithmetic those numbers need. reportPreparation picks the subject and must succeed
 * before compileReport, which walks the parent families into entries_ and then hands over to one
 * of two writers. firstEntry_ holds positions in entries_, so it is good only during the walk:
 * both writers sort entries_ in place. A person met again gets an entry but is not climbed from,
 * so the walk ends even where family links form a loop.
 */
#include "charts/AhnentafelReport.h"

#include <algorithm>
#include <new>

#include "foundation/Logger.h"
#include "foundation/TextCompare.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/ReportOptions.h"

namespace kl {

// ---- Billions

bool Billions::addDigit(uint32_t value) {
    try {
        digits_.push_back(value);
        return true;
    } catch (const std::bad_alloc&) {
        Logger::log("overflow error in large number due to memory limitation");
        return false;
    }
}

// Carries through full limbs: 999,999,999 turns to 0 and a new limb of 1 follows, which reads as
// 1,000,000,000. The first limb that stays below kLimb ends the carry.
void Billions::increment() {
    for (uint32_t& limb : digits_) {
        if (++limb < kLimb) return;
        limb = 0;
    }
    addDigit(1);
}

// Works up from the least significant limb. Twice a limb plus the carry is at most 1,999,999,999,
// so the carry is never more than 1. For example, 600,000,000 leaves 200,000,000 and carries 1,
// which becomes a new top limb.
void Billions::addSelf() {
    uint32_t carry = 0;
    for (uint32_t& limb : digits_) {
        const uint64_t twice = uint64_t{limb} * 2 + carry;
        carry = twice >= kLimb ? 1 : 0;
        limb = static_cast<uint32_t>(twice - (carry ? kLimb : 0));
    }
    if (carry) addDigit(1);
}

Billions Billions::addOne() const {
    Billions next;
    next.digits_ = digits_;
    next.increment();
    return next;
}

Billions Billions::multiplyByTwo() const {
    Billions twice;
    twice.digits_ = digits_;
    twice.addSelf();
    return twice;
}

// The number with more limbs is larger without a look at the limbs. This needs the top limb to be
// non-zero in any number of two limbs or more: the constructor adds a second limb only when it is
// non-zero, and a carry adds a 1.
int Billions::compare(const Billions& other) const {
    if (digits_.size() != other.digits_.size()) return digits_.size() > other.digits_.size() ? 1 : -1;
    for (std::size_t i = digits_.size(); i-- > 0;)
        if (digits_[i] != other.digits_[i]) return digits_[i] > other.digits_[i] ? 1 : -1;
    return 0;
}

std::string Billions::stringValue() const {
    std::size_t top = digits_.size();
    while (top > 1 && digits_[top - 1] == 0) --top;
    std::string text = std::to_string(digits_[top - 1]);
    // Lower limbs are padded to nine digits, or inner zeros would be lost: limbs 5 and 1 read
    // 1000000005, not 15.
    for (std::size_t i = top - 1; i-- > 0;) {
        const std::string limb = std::to_string(digits_[i]);
        text += std::string(9 - limb.size(), '0') + limb;
    }
    return text;
}


// ---- the report

void AhnentafelReport::registerReport() {
    RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAhnentafel,
                                           [](GEDCOMDocument& document, ReportHost& host) {
                                               return std::make_shared<AhnentafelReport>(document, host);
                                           });
}

bool AhnentafelReport::reportPreparation() {
    subject_ = subjectPerson();
    if (!subject_) return false;
    const std::string title = "Ahnentafel Report for " + subject_->altViewName();
    setTheTitle(title);
    setReport(title);
    crossRefNumber_ = 0;
    entries_.clear();
    firstEntry_.clear();
    return true;
}

// g indexes the table, so it must not be negative. From 4 on the count is g - 2: generation 4
// gives "Great(2) Grandparents", while 3 has its own entry without a count.
std::string AhnentafelReport::generationTitle(int g) {
    static const char* const kFirst[] = {"Individual", "Parents", "Grandparents", "Great Grandparents"};
    if (g < 4) return kFirst[g];
    return "Great(" + std::to_string(g - 2) + ") Grandparents";
}

std::string AhnentafelReport::generationLabel(int g) {
    static const char* const kFirst[] = {"I", "P", "G"};
    if (g < 3) return kFirst[g];
    return "G" + std::to_string(g - 2);
}

bool AhnentafelReport::addAncestor(const std::shared_ptr<INDIRecord>& individual, Billions number) {
    number.setInfo(individual);
    maxGenFound_ = std::max(maxGenFound_, currentGeneration_);
    incrementDone();
    if (const auto met = firstEntry_.find(individual.get()); met != firstEntry_.end()) {
        // A repeated ancestor's parents are already listed under the first
        // appearance.
        Billions& first = entries_[met->second];
        // The first repeat gives the first entry its number k; later repeats find it set and share
        // it. The reference into entries_ must not be used after the push_back below, which may
        // move the entries.
        if (first.crossRefNumber() == 0) first.setCrossRefNumber(++crossRefNumber_);
        number.setCrossRefNumber(-first.crossRefNumber());
        entries_.push_back(std::move(number));
        return false;
    }
    firstEntry_.emplace(individual.get(), entries_.size());
    entries_.push_back(std::move(number));
    return true;
}

void AhnentafelReport::addAncestors() {
    // Father's line before mother's, each to its end: the order a walk by
    // recursion would take, on a stack of our own, since a script may ask
    // for a line of any length.
    struct Pending {
        std::shared_ptr<INDIRecord> person;
        Billions number;
        int32_t generation;
    };
    std::vector<Pending> pending;
    pending.push_back({subject_, Billions(1), 0});
    while (!pending.empty()) {
        breathe();
        Pending next = std::move(pending.back());
        pending.pop_back();
        // Set before addAncestor, which raises maxGenFound_ from it. A person in generation
        // maxGen_ is still listed, but their parents are not looked up, so a maxGen_ of 0 leaves
        // the subject alone.
        currentGeneration_ = next.generation;
        if (!addAncestor(next.person, next.number) || next.generation >= maxGen_) continue;
        const auto family = next.person->parentsFAM();
        if (!family) continue;
        Billions father = next.number.multiplyByTwo();
        Billions mother = father.addOne();
        // The mother is pushed first because the stack hands back the last one in.
        if (auto wife = family->wifeRecord()) pending.push_back({wife, std::move(mother), next.generation + 1});
        if (auto husband = family->husbandRecord())
            pending.push_back({husband, std::move(father), next.generation + 1});
    }
    currentGeneration_ = 0;
}

void AhnentafelReport::compileReport() {
    entries_.clear();
    firstEntry_.clear();
    currentGeneration_ = 0;
    maxGenFound_ = 0;
    addAncestors();
    std::string& html = reportText();
    html += "\n<p>The ancestors in this report are listed such that each person's father's ";
    html += " number is double the person's number. Each person's mother's number ";
    html += " is one higher than their father's number.";
    // The table needs column 2 without column 1; both flags together, or neither, give the lists.
    // The paragraph opened above is closed by the first text that either writer adds.
    if ((flags_ & (kStyleColumn1 | kStyleColumn2)) == kStyleColumn2)
        writeTable();
    else
        writeLists();
}

void AhnentafelReport::writeTable() {
    // Entries with equal names, the repeats of one person among them, stay in the order the walk
    // met them.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Billions& a, const Billions& b) {
        return compareCaseInsensitive(a.info()->viewName(), b.info()->viewName()) < 0;
    });
    std::string& html = reportText();
    html += " Ancestors that appear more than once have their number's in red.</p>\n";
    html += "<table>\n<thead><tr><th>Name</th><th>Number</th>\n";
    html += relativesDetailHeadings(flags_);
    html += "</tr></thead>\n<tbody>\n";
    for (const Billions& entry : entries_) {
        html += "<tr>\n<td>";
        addLink(html, *entry.info());
        html += "</td>";
        const std::string number = entry.stringValue();
        html += entry.crossRefNumber() != 0 ? "<td class='ahnen'><font color='red'>" + number + "</font></td>"
                                            : "<td class='ahnen'>" + number + "</td>";
        const Value description = entry.info()->reportDescription(static_cast<uint32_t>(flags_ | ReportLinks));
        if (const Array* items = description.array(); items && items->size() >= 2) {
            std::vector<std::string> cells;
            for (std::size_t i = 1; i < items->size(); ++i) cells.push_back((*items)[i].toString());
            addRow(html, cells);
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n</div>";
}

// The links match the section anchors of writeLists. An ancestor in generation n is reached
// through one in n - 1, so each generation up to maxGenFound_ has a section to jump to.
std::string AhnentafelReport::generationBar() const {
    std::string bar = "<center>\n  ";
    for (int g = 0; g <= maxGenFound_; ++g)
        bar += "<a href='#g" + std::to_string(g) + "'>" + generationLabel(g) + "</a> ";
    return bar + "\n</center>";
}

void AhnentafelReport::writeLists() {
    // The repeats point at the first appearance's number.
    std::unordered_map<int32_t, std::string> firstNumbers;
    // Gathered before any writing because a repeat can be listed ahead of its first appearance.
    // The father's line is walked first, so a person who is both 8 and 6 is first met as 8, and
    // entry 6 has to name that number.
    for (const Billions& entry : entries_)
        if (entry.crossRefNumber() > 0) firstNumbers[entry.crossRefNumber()] = entry.stringValue();
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Billions& a, const Billions& b) { return a.compare(b) < 0; });
    std::string& html = reportText();
    html += " The following links jump to any generation by 'I' for the source individual,";
    html += " 'P' for parents, 'G' for grandparents, and 'GN' for Great X N grandparents.</p>\n";
    const std::string bar = generationBar();
    html += bar;
    const bool detailList = (flags_ & kStyleColumn1) != 0;
    const uint32_t options = static_cast<uint32_t>(flags_ | ReportLinks | ReportPron | ReportSex);
    // The lowest number of the next generation to open: 1, 2, 4, 8 and so on. One test per entry
    // is enough, since no generation in between is empty. With no father known, 3 opens the
    // parents and moves the threshold to 4, and then 6 opens the grandparents.
    Billions threshold(1);
    int g = 0;
    for (const Billions& entry : entries_) {
        if (entry.compare(threshold) >= 0) {
            if (g > 0) html += "</ul>\n\n";
            addSection(html, generationTitle(g), "g" + std::to_string(g));
            html += "<ul class='ahnen'>\n";
            threshold.addSelf();
            ++g;
        }
        const int32_t k = entry.crossRefNumber();
        html += "<li>" + entry.stringValue() + ". ";
        if (k > 0) html += "<a name='x" + std::to_string(k) + "'></a>";
        addLink(html, *entry.info());
        if (k < 0) {
            html += " (<a href='#x" + std::to_string(-k) + "'><font color='red'>continue from " + firstNumbers[-k] +
                    "</font></a>)";
        } else if (detailList) {
            const Value description = entry.info()->reportDescription(options);
            if (const Array* items = description.array(); items && !items->empty()) {
                std::vector<std::string> lines;
                for (const Value& item : *items) lines.push_back(item.toString());
                html += "\n";
                addList(html, "ul", lines, "subahnen");
            }
        } else if (const std::string text = entry.info()->reportDescription(options).toString(); !text.empty()) {
            html += "<br>\n" + text;
        }
        html += "</li>\n";
    }
    html += "</ul>\n\n" + bar + "</div>";
}

}  // namespace kl
