/*
 * Builds the lists a picker shows, either empty or copied from an existing list. listOfType
 * chooses between the two, and both builders call registerMethods last, on a list that is already
 * set up.
 */
#include "document/RecordsListForPanel.h"

#include "document/GEDCOMModel.h"

namespace kl {

std::shared_ptr<RecordsListForPanel> RecordsListForPanel::listWithType(std::string recordType, GEDCOMModel* model) {
    auto list = std::make_shared<RecordsListForPanel>(std::move(recordType), model);
    list->initName("panel list");
    // Called after construction because a base constructor could not reach the override below,
    // which returns early for "@EVT".
    list->registerMethods();
    return list;
}

std::shared_ptr<RecordsListForPanel> RecordsListForPanel::listWithList(const RecordsList& other) {
    auto list = std::make_shared<RecordsListForPanel>(other.recordType(), other.model());
    list->initName(other.name());
    list->setOrder(other.order());
    list->idDict_ = other.idDict();
    list->setHowSorted(other.howSorted(), other.sortOrder());
    list->setListType(other.listType());
    list->registerMethods();
    return list;
}

std::shared_ptr<RecordsListForPanel> RecordsListForPanel::listOfType(GEDCOMModel& model,
                                                                     const std::string& recordType) {
    const auto list = model.recordsIndex().listForType(recordType);
    return list ? listWithList(*list) : listWithType(recordType, &model);
}

void RecordsListForPanel::registerMethods() {
    // The library's event-definition lists never change under a picker.
    if (recordType() == "@EVT") return;
    RecordsList::registerMethods();
}

// Appends at the end whatever sort settings were copied; a null record is dropped, and a record
// added twice stands twice in the order.
void RecordsListForPanel::addRecord(const RecordPtr& record) {
    if (record) mutableOrder().push_back(record);
}

}  // namespace kl
