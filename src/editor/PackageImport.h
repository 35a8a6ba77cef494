#pragma once
// PackageImport: the naming and sorting rules by which outside files enter
// a format or extension package: an image becomes an item of "Images"
// named after its file, a text file of an extension becomes an item of the
// list its extension says, and any other file is carried in the package
// under a name the "other files" table does not hold yet. No files are
// touched here. Any thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace kl {

class ItemList;

class PackageImport {
public:
    // The item name of an imported image: the file name less its
    // extension, its words joined with "_" ("image" when none), made
    // unique in the list with "_1", "_2", ...
    static std::string imageName(const std::string& fileName, const ItemList& images);
    // `base`, or the first of "base_1", "base_2", ... that no item of the
    // list holds.
    static std::string uniqueImageName(const std::string& base, const ItemList& images);
    // The same with any rule of what is taken.
    static std::string uniqueImageName(const std::string& base, const std::function<bool(const std::string&)>& taken);
    // The item names of the pictures of a format's "images" folder, one to
    // each file name, `shown` telling whether a file holds a picture whose
    // size reads, `savedAs(i, name)` the file the picture of file i is
    // saved as when its item is named `name`, and `others` the folder's
    // entries that are no pictures, which no picture is saved over. Each
    // is its file's name less the extension, but files that differ only in
    // their extension would become items of one name: that name goes to
    // the picture Kinlore II shows for it ("<name>.png", else
    // "<name>.tiff", each only when it reads; else the first file in
    // sorted order), so that a save keeps it there. The others take names
    // by the rule above, passing over any name a file of the folder has,
    // so that no file's picture moves. No two pictures are ever saved as
    // one file: a picture whose file would be another's, or would replace
    // an entry of the folder, takes the next name by the same rule.
    static std::vector<std::string> pictureNames(const std::vector<std::string>& fileNames,
                                                 const std::vector<bool>& shown, const std::vector<std::string>& others,
                                                 const std::function<std::string(std::size_t, const std::string&)>& savedAs);
    // The list an imported extension file becomes an item of ("Scripts",
    // "Text Files" or "Documentation"); nullopt for a file that is carried.
    static std::optional<std::string> listForFile(const std::string& fileName);
    // The name a carried file takes: its own, or "name 1.ext", "name 2.ext",
    // ... while the table holds it.
    static std::string carriedName(const std::string& fileName, const Dictionary& otherFiles);
    // The same with any rule of what is taken.
    static std::string carriedName(const std::string& fileName, const std::function<bool(const std::string&)>& taken);
    // The whole file as UTF-8 text; nullopt with *error set when it cannot
    // be read or is not UTF-8.
    static std::optional<std::string> readText(const std::filesystem::path& file, std::string* error);
};

}  // namespace kl
