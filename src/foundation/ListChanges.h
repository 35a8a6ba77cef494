#pragma once
// ListChanges: what one writer of a property list changed, put over the list
// as another writer has left it. A file that two programs (or two windows)
// write is written with what this writer changed since it read the file,
// over what the file holds now, never from the copy it read: a value changed
// here replaces the file's, a value changed only there stays, so where both
// changed one value the later change wins and nothing else is lost.
//
// Values are matched by their place: a dictionary's entries by key; an
// array's elements by the row key the caller gives them (a table of named
// rows), else by index while the array keeps its length in all three; any
// other array, like any other value, is one value.
//
// Stateless; any thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kl::list_changes {

// The name an element of an array goes by in every copy of the list;
// nullopt for an element that has none (the array's elements are then
// matched by index).
using RowKey = std::function<std::optional<std::string>(const Value& element)>;

// `now` with what `mine` changed since `base` put over it: entries and rows
// that `mine` added, removed or changed are added, removed or changed.
Value merged(const Value& base, const Value& mine, const Value& now, const RowKey& rowKey = {});

// Whether both writers changed one value since `base` to different values
// (one of them may have removed it), matched as merged() matches them: the
// values that merged() gives this writer's change over the other's.
bool clash(const Value& base, const Value& mine, const Value& now, const RowKey& rowKey = {});

// Writes a dictionary list that another writer may have written since this
// one read it (as `base`): within the writers' turn (PropertyList::
// updateDictionaryFile) the file is read as it is now and what `mine`
// changed since `base` is put over it. A file that is absent or holds no
// list, or a list `holdsList` (when given) finds none of this list's
// entries in, gets `mine` whole. False with the reason when it cannot be
// written.
bool writeOver(const std::filesystem::path& path, const Dictionary& base, const Dictionary& mine,
               const RowKey& rowKey = {}, std::string* error = nullptr,
               const std::function<bool(const Dictionary&)>& holdsList = {});

}  // namespace kl::list_changes
