#pragma once
// The saves of a database whose end it has taken in, as it tells its
// windows: its change count moved to a state with nothing left to save.
// The save's worker puts the package in place turns before the main loop
// takes its end in and marks the database saved, so a test that gives a
// save through a window waits for this count, never for the file. A change
// undone back to the saved state is told the same way: a test that counts
// saves undoes nothing meanwhile.
#include "document/DocumentNotifications.h"
#include "document/GEDCOMDocument.h"
#include "foundation/NotificationCenter.h"

namespace kl::test {

class SavesTakenIn {
public:
    explicit SavesTakenIn(const GEDCOMDocument& document)
        : observation_(NotificationCenter::defaultCenter().addObserver(
              notification_names::DocumentChangeCountChanged, static_cast<const void*>(&document),
              [this, &document](const Notification&) {
                  if (!document.isDocumentEdited()) ++count_;
              })) {}
    int count() const { return count_; }

private:
    int count_ = 0;
    Observation observation_;
};

}  // namespace kl::test
