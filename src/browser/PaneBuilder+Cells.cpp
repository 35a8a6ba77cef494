// The Cell command, the properties of the cell just made and the drawing
// commands of a palette.
#include <cmath>
#include <filesystem>

#include "app/EditingPrefs.h"
#include "app/LibraryFolder.h"
#include "browser/PaneBuilder.h"
#include "cells/CellKinds.h"
#include "cells/CreateLinkButton.h"
#include "cells/MultimediaCell.h"
#include "cells/CustomCell.h"
#include "foundation/AsciiText.h"
#include "foundation/Numbers.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/OBJERecord.h"
#include "document/GEDCOMModel.h"
#include "model/wex.h"
#include "script/TemplateCommandSet.h"
#include "script/Templates.h"

namespace kl {

namespace {

// Compares exactly, so callers lower the word's case first.
bool oneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

// takeProperty takes its values as strings, so numbers for a cell travel as text.
std::string numberText(double value) { return formatGeneral(value, 8); }

// A menu item counted as characters: a popup lists all its items again
// for each one added, at about the cost of laying out a kilobyte of text.
constexpr std::size_t kMenuItemOverhead = 1024;

}  // namespace

// The order matters: finishCell runs before anything is read for the new cell, the conditions of
// each kind are tested before the cell is made, and currentCell_ is set near the end for the
// property commands that follow. A failed condition ends the command on the spot, as causeError
// does not return.
void PaneBuilder::doCell(GEDCOMTemporary& frame) {
    finishCell();
    const std::string kind = asciiLower(read_.getString());
    if (!TemplateCommandSet::isCellKind(kind)) causeError("Unknown cell type '" + kind + "'");
    const bool oneLine = wex::isOneLine(frame.contents());
    // Tag, level and contents come from the frame, so the seed has them even when
    // frame.structure() is null because the structure does not exist yet.
    CellSeed seed{kind,
                  frame.structure(),
                  frame.gtag(),
                  frame.glevel(),
                  std::string(frame.contents()),
                  {layout_.layoutHPos, layout_.layoutVPos, layout_.layoutDefaultWidth, layout_.layoutDefaultHeight},
                  env_.prefs,
                  record_ ? record_->recordType() : std::string()};
    if (oneOf(kind, {"editname", "editdate", "editfile"}) && !oneLine) {
        const char* name = kind == "editname" ? "EditName" : kind == "editdate" ? "EditDate" : "EditFile";
        causeError(std::string(name) + " cells cannot edit multiple line structures");
    }
    if (kind == "editfile" && !(record_ && record_->isType("OBJE")))
        causeError("EditFile cells can only be used in multimedia object records");
    if (kind == "editpane") {
        if (hasEditPane_) causeError("Only one EditPane cell is allowed per window.");
        if (background_.groupBox()) causeError("EditPane cell cannot be created while group box is active.");
        // Nothing here clears the flag, so a second EditPane in the same builder is refused,
        // whatever frame it comes from.
        hasEditPane_ = true;
    }
    if (kind == "expression" || kind == "expressionfield") {
        // The text is thrown away. The argument is read for its effect on the frame: a path in it
        // sets lastPathStructure, and the cell then stands for that structure instead of the one
        // the frame shows. This has to happen before the cell is made from the seed.
        read_.getString();
        if (read_.more()) causeError("Expression cell type with more than one expression argument");
        seed.structure = frame.lastPathStructure();
    }
    if (kind == "createlinkbutton" && frame.structure())
        causeError("CreateLink cell type can only be for structure that does not exist");
    if (kind == "groupbox" && background_.groupBox()) causeError("Group boxes cannot be nested.");

    countCell();
    // Starts the running length afresh for this cell; countAppended builds on it.
    cellContent_ = seed.contents.size();
    std::shared_ptr<CustomCell> cell = CellKinds::make(seed);
    if (env_.makeView && cell->hasView()) cell->setView(env_.makeView(*cell));
    if (kind == "structureslink") {
        const std::string templateName = read_.getString();
        cell->takeProperty("setTemplate:", {templateName});
        if (read_.more()) cell->takeProperty("setParameter:", {read_.getString()});
        // The number tells apart links that are made on the same tag path.
        const std::string location = env_.templates->currentTagPath() + " " +
                                     std::to_string(layout_.incrementStructureLinks());
        cell->takeProperty("setTagLocation:", {location});
    } else if (oneOf(kind, {"label", "static", "staticfield", "linkbutton", "multimedia", "createlinkbutton",
                            "checkboxedit", "groupbox", "editpane"}) &&
               read_.more()) {
        const std::string text = read_.getString();
        // Adds to the cell's length without a charge to work_; the next countAppended charges for
        // the whole length, this text included.
        cellContent_ += text.size();
        cell->appendText(text);
    }
    // The button hands its drop types back through this callback, so the builder gathers them in
    // addDropType.
    if (auto* create = dynamic_cast<CreateLinkButton*>(cell.get()))
        create->registerDropType([this](const std::string& type) { addDropType(type); });
    if (cell->dataChangingCell()) {
        if (frame.defaultCellLocked()) causeError("Data changing cell created at invalid location.");
        // The placeholder gives way to a cell that can change the data. The lock then allows no
        // second data changing cell in this frame: it would fail the test above.
        background_.removeCustomCell(dynamic_cast<CustomCell*>(frame.defaultSaveCell().get()));
        frame.setDefaultCellLocked(true);
    }
    currentCell_ = std::move(cell);
    // A staticfield takes text as these two do but is not fitted to it.
    fitCellToText_ = kind == "label" || kind == "static";
}

// Charges for the cell's whole text on each append, not just the new part. With 100 characters of
// contents, appending 20 charges 120 and appending 30 more charges 150, 270 in all. Callers count
// before they append, so checkWork runs before the cell takes the text.
void PaneBuilder::countAppended(std::size_t characters) {
    cellContent_ += characters;
    work_.characters += cellContent_;
    checkWork();
}

// Without a refusal text, a value that the cell turns down is dropped and the template goes on.
// With one, the refusal is an error.
void PaneBuilder::passProperty(std::string_view selector, std::vector<std::string> values, const char* refusal) {
    CustomCell& cell = verifyValidInCell(selector);
    if (!cell.takeProperty(selector, values) && refusal) causeError(refusal);
}

// An empty result means "none" and can come back only when allowNone is true. Callers that pass
// false may therefore use the colour without testing it. Without prefs, every other name is an
// error.
std::optional<Color> PaneBuilder::formatColor(const std::string& name, bool allowNone) {
    if (allowNone && asciiLower(name) == "none") return std::nullopt;
    if (env_.prefs)
        if (auto color = env_.prefs->colorNamed(name)) return color;
    causeError("No color named '" + name + "' is defined in this format.");
}

// passProperty checks the cell too, but its arguments are read before it runs. The check made here
// first reports a wrong cell before any argument is evaluated; many commands below do the same for
// that reason.
void PaneBuilder::doAddpane(GEDCOMTemporary&) {
    verifyValidInCell("addBarSegment:tag:");
    // Read into a local first, as the label comes before the tag in the command.
    const std::string label = read_.getString();
    passProperty("addBarSegment:tag:", {label, read_.getString()});
}

void PaneBuilder::doAlignment(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("cellAlignment:");
    if (!cell.cellAlignment(read_.getString())) causeError("Alignment not allowed in current cell.");
}

void PaneBuilder::doAppendedexpression(GEDCOMTemporary&) {
    verifyValidInCell("appendedExpression:");
    passProperty("appendedExpression:", {read_.getString()});
}

void PaneBuilder::doAutoreload(GEDCOMTemporary&) {
    verifyValidInCell("setReloadOnUpdate:");
    // Only "yes", in any case, turns this on; "true" counts as "no", unlike in doLocalize.
    passProperty("setReloadOnUpdate:", {asciiLower(read_.getString()) == "yes" ? "yes" : "no"});
}

void PaneBuilder::doBorder(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("cellBordered:");
    if (!cell.cellBordered(asciiLower(read_.getString())))
        causeError("Border setting is not allowed or is invalid for current cell");
}

void PaneBuilder::doBordercolor(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("cellBorderColor:");
    // "none" reaches the cell as an empty colour.
    cell.cellBorderColor(formatColor(read_.getString(), true));
}

void PaneBuilder::doBorderwidth(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("cellBorderWidth:");
    cell.cellBorderWidth(read_.getFloat());
}

void PaneBuilder::doCellbackground(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("cellBackgroundColor:");
    const std::string name = read_.getString();
    // "parent" is tested before the format's colours, so a format colour of that name cannot be
    // reached here. The colour is that of the open group box, or of the editing background when no
    // box is open.
    if (asciiLower(name) == "parent") {
        CustomCell* box = background_.groupBox();
        cell.cellBackgroundColor(box ? box->look().backgroundColor : background_.backgroundColor());
        return;
    }
    cell.cellBackgroundColor(formatColor(name, true));
}

void PaneBuilder::doControlsize(GEDCOMTemporary&) {
    verifyValidInCell("controlSize:");
    passProperty("controlSize:", {asciiLower(read_.getString())},
                 "Control size setting must be 'regular,' 'small.' or 'mini'");
}

void PaneBuilder::doEditable(GEDCOMTemporary&) {
    verifyValidInCell("setEditable:");
    passProperty("setEditable:", {asciiLower(read_.getString()) == "yes" ? "yes" : "no"});
}

// A font defined by the format wins over a system font of the same name and brings its own colour.
// The system font is a second choice, only for cells that respond to setFont:.
void PaneBuilder::doFont(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("changeCellFontName:size:color:");
    const std::string name = read_.getString();
    if (env_.prefs)
        if (auto font = env_.prefs->fontNamed(name)) {
            cell.changeCellFontName(font, env_.prefs->fontColorNamed(name), -1, std::nullopt);
            return;
        }
    if (cell.respondsTo("setFont:") && env_.systemFontExists && env_.systemFontExists(name)) {
        // Starts from the cell's present font, so that only the family changes and the size stays.
        Font font = cell.look().font.value_or(Font{});
        font.family = name;
        cell.setFont(font);
        return;
    }
    causeError("No font named '" + name + "' is defined in this format.");
}

void PaneBuilder::doFontsize(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("changeCellFontName:size:color:");
    const double size = read_.getFloat();
    // Also keeps a size from being taken for the -1 that doFont and doFontcolor pass when they set
    // no size.
    if (size <= 0) causeError("fontSize must be positive.");
    cell.changeCellFontName(std::nullopt, std::nullopt, size, std::nullopt);
}

// "Control Text" must match in case and is looked at before the format's colours, so it works even
// without prefs.
void PaneBuilder::doFontcolor(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("changeCellFontName:size:color:");
    const std::string name = read_.getString();
    // The desktop's control text colour: the text colour of the palette.
    const std::optional<Color> color = name == "Control Text" ? Color::black() : formatColor(name, false);
    cell.changeCellFontName(std::nullopt, std::nullopt, -1, color);
}

// Here the word is read before the cell is checked, as passProperty does the only check.
void PaneBuilder::doFormat(GEDCOMTemporary&) { passProperty("setFormat:", {read_.getString()}); }
void PaneBuilder::doFraction(GEDCOMTemporary&) { passProperty("setFraction:", {numberText(read_.getFloat())}); }

void PaneBuilder::doHelp(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("appendHelp:");
    const std::string text = read_.getString();
    countAppended(text.size());
    cell.appendHelp(text);
}

void PaneBuilder::doImage(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("cellImage:");
    const std::string name = read_.getString();
    if (!cell.takeProperty("cellImage:", {name}))
        causeError("Image '" + name + "' not found or image not allowed in cell.");
}

// A button's image: the picture when it can be read, else nothing.
static std::optional<CellImage> readableImage(CellImage image) { return ButtonCell::measureImage(image); }

// Buttons get a resolved and measured picture. Other cells get the path just as the template wrote
// it, and a refusal by them is ignored.
void PaneBuilder::doImagefile(GEDCOMTemporary&) {
    const std::string path = read_.getString();
    CustomCell& cell = verifyValidInCell("cellNSImage:");
    auto* button = dynamic_cast<ButtonCell*>(&cell);
    if (!button) {
        cell.takeProperty("cellNSImage:", {path});
        return;
    }
    std::optional<std::string> found;
    // With a model the path is resolved against the multimedia root and the document's own file;
    // without one it must exist as written.
    if (env_.model) found = OBJERecord::multimediaFilePath(path, env_.model->multimediaRoot(), env_.model->fileURL());
    else if (std::filesystem::exists(path)) found = path;
    std::optional<CellImage> image;
    if (found) image = readableImage(CellImage{*found, std::nullopt, std::nullopt, 0, 0, 0, 0});
    if (image) button->cellNSImage(*image);
    auto* media = dynamic_cast<MultimediaCell*>(button);
    // Only a multimedia cell with a readable picture becomes ImageOwn and keeps the path. A plain
    // button can show the picture and still has the type ImageNone.
    if (image && media) {
        media->setMmPath(*found);
        button->setImageType(ImageOwn);
    } else {
        button->setImageType(ImageNone);
    }
}

// The picture of a multimedia record: its stored thumbnail (not for the
// full picture), its image file, or the icon of what it is.
void PaneBuilder::objectImage(bool full) {
    // The first source that applies wins: URL icon, stored thumbnail, the file itself, the model's
    // thumbnail (for the full picture only), then the not-found icon. An unknown record ID leaves
    // object null and so falls through to the last two.
    const std::string recordID = read_.getString();
    std::shared_ptr<OBJERecord> object;
    if (env_.model) object = std::dynamic_pointer_cast<OBJERecord>(env_.model->recordWithID(recordID, "OBJE"));
    CellImage image;
    int type = ImageNotFound;
    std::optional<std::string> filePath;
    OBJERecord::ImageState state;
    if (object) state = object->getMMImageInFile(!full);
    // Notes each other record whose picture is shown here; the pane's own record is left out.
    if (object && object != record_)
        imageRecords_.push_back(static_cast<const GEDCOMObject*>(static_cast<const GEDCOMRecord*>(object.get())));
    if (object && state.isURL) {
        image.icon = "URLIcon";
        type = ImageURL;
    } else if (object && state.gotThumb) {
        image.data = state.thumbnail;
        type = ImageThumbnail;
    } else if (object && state.found && state.fullPath) {
        // Set for files that are not images too, so that a multimedia cell can still be given the
        // path at the end.
        filePath = state.fullPath;
        if (state.isImage) {
            image.path = state.fullPath;
            type = ImageOwn;
        } else {
            // The icon's name is built from the format: "pdf" would give "pdfIcon".
            image.icon = state.canRead ? object->mmFormat() + "Icon" : std::string("FileNoPermission");
            type = state.canRead ? ImageNoImage : ImageNoPermission;
        }
    } else if (auto thumb = full && env_.model ? env_.model->getThumbnail(recordID) : std::nullopt) {
        // Reached with full set when the file was not found or there is no such record: a stored
        // thumbnail is better than an icon.
        image.data = std::move(thumb);
        type = ImageThumbnail;
    } else {
        image.icon = "FileNotFoundIcon";
    }
    auto measured = readableImage(image);
    if (!measured && (type == ImageOwn || type == ImageThumbnail)) {
        // A picture that does not read shows its file's icon instead.
        image = CellImage{};
        image.icon = "FileNotFoundIcon";
        measured = readableImage(image);
    }
    CustomCell& cell = verifyValidInCell("cellNSImage:");
    auto* button = dynamic_cast<ButtonCell*>(&cell);
    if (!button) {
        cell.takeProperty("cellNSImage:", {recordID, full ? "full" : "thumbnail"});
        return;
    }
    // An icon that cannot be measured is still passed on, unmeasured, so the button gets its name.
    button->cellNSImage(measured.value_or(image));
    button->setImageType(type);
    if (full && filePath)
        if (auto* media = dynamic_cast<MultimediaCell*>(button)) media->setMmPath(*filePath);
}

void PaneBuilder::doObjectimage(GEDCOMTemporary&) { objectImage(false); }
void PaneBuilder::doObjectfull(GEDCOMTemporary&) { objectImage(true); }

void PaneBuilder::doImageposition(GEDCOMTemporary&) {
    verifyValidInCell("cellImagePosition:");
    passProperty("cellImagePosition:", {read_.getString()},
                 "Invalid image position or image position not allowed in cell.");
}

// An image with a side of zero has no proportions to keep: it stays as
// it is rather than taking an infinite or undefined size.
void PaneBuilder::resizeImage(bool byHeight) {
    CustomCell& cell = verifyValidInCell("cellImageSize:");
    // Read before the early return, so that the argument is used up even when there is no image to
    // resize.
    const double wanted = read_.getFloat();
    auto image = cell.image();
    if (!image || image->width <= 0 || image->height <= 0) return;
    // An image of 400 by 200 has the ratio 2: a height of 100 gives 200 by 100, a width of 100
    // gives 100 by 50.
    const double ratio = image->width / image->height;
    if (byHeight) cell.cellImageSize(wanted * ratio, wanted);
    else cell.cellImageSize(wanted, wanted / ratio);
}

void PaneBuilder::doImageheight(GEDCOMTemporary&) { resizeImage(true); }
void PaneBuilder::doImagewidth(GEDCOMTemporary&) { resizeImage(false); }

void PaneBuilder::doLineheight(GEDCOMTemporary&) {
    verifyValidInCell("cellLineHeight:");
    passProperty("cellLineHeight:", {numberText(read_.getFloat())});
}

void PaneBuilder::doLocalize(GEDCOMTemporary&) {
    verifyValidInCell("setLocalizeExpr:");
    const std::string word = asciiLower(read_.getString());
    // Stricter than the other yes or no commands: any further word is an error instead of a "no".
    if (word != "yes" && word != "true" && word != "no" && word != "false")
        causeError("Localize must be 'true' or 'false'.");
    passProperty("setLocalizeExpr:", {word == "yes" || word == "true" ? "yes" : "no"});
}

void PaneBuilder::doMenuitems(GEDCOMTemporary&) {
    verifyValidInCell("appendMenuItem:");
    // Takes all the words that are left, so no other property can follow in the same command.
    while (read_.more()) {
        const std::string item = read_.getString();
        // In a cell with no text, three items of 10 characters bring the length to 1034, 2068 and
        // 3102, which charges 6204 in all. Long menus thus reach the work limit quickly.
        countAppended(item.size() + kMenuItemOverhead);
        passProperty("appendMenuItem:", {item});
    }
}

void PaneBuilder::doMenulink(GEDCOMTemporary&) {
    verifyValidInCell("setMenuLink:");
    const std::string name = read_.getString();
    // Without a library, or without the dictionary, every name ends in the error below. The cell
    // gets the command's number as text, not its name.
    const Value* commands = env_.library ? env_.library->klDictionary("MenuCommands") : nullptr;
    const Value* tag = commands && commands->dictionary() ? commands->dictionary()->get(name) : nullptr;
    if (!tag) causeError("MenuLink to '" + name + "' is not a valid menu command.");
    passProperty("setMenuLink:", {std::to_string(tag->toInteger())});
}

void PaneBuilder::doMmformat(GEDCOMTemporary&) {
    verifyValidInCell("setMmForm:");
    passProperty("setMmForm:", {asciiLower(read_.getString())});
}

// This command and the four after it pass no refusal text, so a value the cell turns down is
// dropped.
void PaneBuilder::doOffvalue(GEDCOMTemporary&) { passProperty("setOffValue:", {read_.getString()}); }
void PaneBuilder::doOnvalue(GEDCOMTemporary&) { passProperty("setOnValue:", {read_.getString()}); }
void PaneBuilder::doPaneid(GEDCOMTemporary&) { passProperty("setPaneIDLink:", {read_.getString()}); }
void PaneBuilder::doPosition(GEDCOMTemporary&) { passProperty("setPanePosition:", {read_.getString()}); }
void PaneBuilder::doRecordlink(GEDCOMTemporary&) { passProperty("setRecordLink:", {read_.getString()}); }
void PaneBuilder::doScriptlink(GEDCOMTemporary&) { passProperty("setScriptLink:", {read_.getString()}); }

void PaneBuilder::doScripttype(GEDCOMTemporary&) {
    verifyValidInCell("setScriptLinkType:");
    passProperty("setScriptLinkType:", {read_.getString()}, "Script type must be 'User', 'System', or 'Format'.");
}

void PaneBuilder::doScriptmessage(GEDCOMTemporary&) {
    verifyValidInCell("setScriptMessage:");
    // The cell refuses the message when it has no script link yet, so the template must give the
    // link first.
    passProperty("setScriptMessage:", {read_.getString()}, "Script message must be set after the script link.");
}

void PaneBuilder::doSelected(GEDCOMTemporary&) { passProperty("segSelect:", {read_.getString()}); }

void PaneBuilder::doTarget(GEDCOMTemporary&) {
    verifyValidInCell("setWindowTargetString:");
    passProperty("setWindowTargetString:", {read_.getString()},
                 "Link target must be 'Parent', 'Child', 'New', 'ParentIfNew', 'ChildIfNew', or 'NewIfNew'.");
}

void PaneBuilder::doText(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("appendText:");
    const std::string text = read_.getString();
    countAppended(text.size());
    cell.appendText(text);
}

void PaneBuilder::doTextexpression(GEDCOMTemporary& frame) {
    verifyValidInCell("cellExpression:");
    // Reading the argument also sets the frame's lastPathStructure, so the structure must be
    // fetched after this. The test for more words makes sure that no later expression has replaced
    // it.
    const std::string value = read_.getString();
    if (read_.more())
        causeError("TextExpression command can have only one parameter or it must be the last property in a 'set' "
                   "command");
    CustomCell& cell = *currentCell_;
    auto reached = frame.lastPathStructure();
    if (auto* link = dynamic_cast<LinkButton*>(&cell)) {
        // A path that stopped on a frame reached the structure the frame shows.
        if (auto shownFrame = std::dynamic_pointer_cast<GEDCOMTemporary>(reached)) reached = shownFrame->structure();
        // A link button needs the structure itself; other cells get the text and the tag of what
        // was reached, with an empty tag when nothing was.
        link->cellExpression(reached, record_.get(), env_.model);
        return;
    }
    cell.takeProperty("cellExpression:", {value, reached ? reached->gtag() : std::string()});
}

void PaneBuilder::doTitleposition(GEDCOMTemporary&) { passProperty("cellTitlePosition:", {read_.getString()}); }
void PaneBuilder::doUrl(GEDCOMTemporary&) { passProperty("setCellURL:", {read_.getString()}); }

void PaneBuilder::doWatch(GEDCOMTemporary& frame) {
    CustomCell& cell = verifyInCell();
    // Only the structure that the expression reached matters, not its text. When it reached none,
    // the cell watches nothing more and no error is given.
    read_.getString();
    if (read_.more()) causeError("Watch command with more than one expression argument");
    if (auto reached = frame.lastPathStructure()) cell.addWatchStructures({reached});
}

// ---- palette drawing

void PaneBuilder::drawCommand(int code, int numbers) {
    CustomCell& cell = verifyInCell();
    if (!cell.isPaletteCell()) causeError("Cell property encountered not allowed for current cell");
    // The code goes first and the numbers follow in the order of the template: a frame rectangle
    // sends "6" and then its four numbers.
    std::vector<std::string> args{std::to_string(code)};
    for (int i = 0; i < numbers; ++i) args.push_back(numberText(read_.getFloat()));
    cell.takeProperty("addDrawCommand:args:", args);
}

// These codes are a contract with the palette cell that reads addDrawCommand:args:. Code 5 is
// missing from this list because doPaldrawcolor sends it.
void PaneBuilder::doPalmoveto(GEDCOMTemporary&) { drawCommand(0, 2); }
void PaneBuilder::doPallineto(GEDCOMTemporary&) { drawCommand(1, 2); }
void PaneBuilder::doPalline(GEDCOMTemporary&) { drawCommand(2, 2); }
void PaneBuilder::doPalmove(GEDCOMTemporary&) { drawCommand(3, 2); }
void PaneBuilder::doPallinewidth(GEDCOMTemporary&) { drawCommand(4, 1); }
void PaneBuilder::doPalframerect(GEDCOMTemporary&) { drawCommand(6, 4); }
void PaneBuilder::doPalframeoval(GEDCOMTemporary&) { drawCommand(7, 4); }
void PaneBuilder::doPalfillrect(GEDCOMTemporary&) { drawCommand(8, 4); }
void PaneBuilder::doPalfilloval(GEDCOMTemporary&) { drawCommand(9, 4); }

void PaneBuilder::doPaldrawcolor(GEDCOMTemporary&) {
    CustomCell& cell = verifyInCell();
    if (!cell.isPaletteCell()) causeError("Cell property encountered not allowed for current cell");
    // "none" is not allowed here, so the colour is certain to be there when its four parts are
    // read below.
    const std::optional<Color> color = formatColor(read_.getString(), false);
    cell.takeProperty("addDrawCommand:args:", {"5", numberText(color->red), numberText(color->green),
                                               numberText(color->blue), numberText(color->alpha)});
}

}  // namespace kl
