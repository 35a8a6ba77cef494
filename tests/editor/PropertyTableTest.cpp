// The rows of the table-edited items: loading, checks, undoable changes,
// sorting and renumbering, and the content written back.
#include <gtest/gtest.h>

#include "editor/PropertyTable.h"

namespace kl {
namespace {

using Kind = PropertyTable::Kind;

// Checks the rows behind the table-edited items, from loading a value through checks, edits,
// sorting and undo to the value written back. This helper builds a variable row in its stored
// order of key, name, type, value and order number, with everything as text. The fixture's table()
// loads content into a new PropertyTable that works on the shared undo manager and reports changes
// to a counter. Tests then compare whole columns as displayed, or the written value. Where an edit
// gives an optional, an empty one means it was accepted.
Array variable(const char* key, const char* name, const char* type, const char* order) {
    return Array{Value(key), Value(name), Value(type), Value("0"), Value(order)};
}

class PropertyTableTest : public ::testing::Test {
protected:
    // Replaces the table made before, so a reference from an earlier call is dead afterwards. The
    // undo manager is not replaced: steps recorded by the earlier table are not cleared here.
    PropertyTable& table(Kind kind, const Value& content) {
        table_ = std::make_unique<PropertyTable>(kind, undo_, [this] { ++changes_; });
        table_->installDictionary(content);
        return *table_;
    }
    // Reads the rows in their present order from the latest table, so the result shows sorting as
    // well as content.
    std::vector<std::string> column(const std::string& name) const {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < table_->rows().size(); ++i) values.push_back(table_->displayText(i, name));
        return values;
    }

    // Declared before the table, which is handed this manager, so that it is destroyed after it.
    UndoManager undo_;
    std::unique_ptr<PropertyTable> table_;
    int changes_ = 0;
};

TEST_F(PropertyTableTest, VariableNamesAreCheckedInOrder) {
    struct Case {
        const char* name;
        std::optional<std::string> why;
    };
    // A lone "#" passes, and so does a digit after the first letter. "#topMargin$" is refused like
    // any other name ending in "$", although a row may be loaded with it.
    const Case cases[] = {
        {"#a1", std::nullopt},
        {"#", std::nullopt},
        {"", "Variables names cannot be empty"},
        {"#1a", "First character after the '#' must be a letter"},
        {"#a_b", "Variable name cannot contain a '_' character"},
        {"a", "Variable names must begin with '#'"},
        {"#a$", "Besides built-in read only variables, no other variable name can end in '$'"},
        {"#topMargin$", "Besides built-in read only variables, no other variable name can end in '$'"},
    };
    for (const Case& c : cases) EXPECT_EQ(PropertyTable::validateVariableName(c.name), c.why) << c.name;
}

TEST_F(PropertyTableTest, EditsAreCheckedAgainstTheOtherRows) {
    // The rows cover the three situations: an ordinary variable, a group, which may have no
    // variable name, and a built-in name ending in "$".
    PropertyTable& t = table(Kind::Variables, Array{variable("Title", "#title", "String", "1"),
                                                    variable("Box", "", "Group", "2"),
                                                    variable("Top", "#topMargin$", "Number", "3")});
    struct Case {
        std::size_t row;
        const char* column;
        const char* value;
        std::optional<std::string> refusal;  // "" for a silent refusal
    };
    // A refusal with an empty message means the value is what the row already holds, as with
    // "Title" in row 0 or the empty name of the group. Such an edit is dropped without telling the
    // user.
    const Case cases[] = {
        {0, "key", "Box", "All key names for properties must be different"},
        {0, "key", "Title", ""},
        {1, "variable", "#box", "Editing properties of type 'Group' cannot have a variable name"},
        {0, "variable", "#1a", "Invalid variable name was entered; the previous setting will be restored."},
        {0, "variable", "#topMargin$", "Invalid variable name was entered; the previous setting will be restored."},
        {1, "variable", "", ""},
        {0, "variable", "#heading", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto refusal = t.validateChange(t.rows()[c.row], Value(c.value), c.column);
        EXPECT_EQ(refusal ? std::optional<std::string>(refusal->message) : std::nullopt, c.refusal) << c.value;
    }
    // The built-in name in row 2 is locked but its key can be edited. Row 3 is past the end of the
    // three rows and must answer false.
    EXPECT_FALSE(t.canEditInPlace(2, "variable"));
    EXPECT_TRUE(t.canEditInPlace(2, "key"));
    EXPECT_FALSE(t.canEditInPlace(3, "key"));
}

TEST_F(PropertyTableTest, OrderNumbersAreMadeConsecutiveAndASecondClickCountsDown) {
    // Loading sorts by order number, 2, 5, 9, which gives A, B, C, and then numbers them 1, 2, 3.
    PropertyTable& t = table(Kind::Variables, Array{variable("C", "#c", "Number", "9"),
                                                    variable("A", "#a", "Number", "2"),
                                                    variable("B", "#b", "Number", "5")});
    EXPECT_EQ(column("key"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(column("order"), (std::vector<std::string>{"1", "2", "3"}));
    // Renumbering on load is no user action, so it leaves nothing to undo, yet it is reported
    // through the change callback.
    EXPECT_FALSE(undo_.canUndo());
    EXPECT_GT(changes_, 0);
    // The table is already sorted upwards by this column after loading, so one click turns it
    // round. The numbers move with their rows and are not given out again.
    t.clickColumn("order");
    EXPECT_EQ(column("key"), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(column("order"), (std::vector<std::string>{"3", "2", "1"}));
}

// A format's numbers are written back as numbers: a value typed over one,
// and the order numbers made consecutive.
TEST_F(PropertyTableTest, NumbersTypedOrRenumberedStayNumbers) {
    const auto row = [](const char* key, int value, int order) {
        return Value(Array{Value(key), Value("#" + std::string(key)), Value("Number"), Value(value), Value(order)});
    };
    // Order numbers 9, 2, 5 put the rows as b, c, a, so row 2 below is "a" with the value 64.
    PropertyTable& t = table(Kind::Variables, Array{row("a", 64, 9), row("b", 10, 2), row("c", 1, 5)});
    ASSERT_EQ(column("key"), (std::vector<std::string>{"b", "c", "a"}));
    // The typed text "64" counts as equal to the stored number 64. The edit is refused as no
    // change, and no undo step is made.
    EXPECT_TRUE(t.setObjectValue(2, "value", Value("64"))) << "retyped as it was: nothing to change";
    EXPECT_FALSE(undo_.canUndo());
    EXPECT_FALSE(t.setObjectValue(2, "value", Value("80")));
    // Text that is no number is accepted as well and stays text in the written row.
    EXPECT_FALSE(t.setObjectValue(1, "value", Value("wide")));
    const Value written = t.makeDictionary();
    // The typed "80" comes back as the number 80, and the order numbers are written as the numbers
    // 1 to 3 in place of 2, 5 and 9.
    const Array expected{Value(Array{Value("b"), Value("#b"), Value("Number"), Value(10), Value(1)}),
                         Value(Array{Value("c"), Value("#c"), Value("Number"), Value("wide"), Value(2)}),
                         Value(Array{Value("a"), Value("#a"), Value("Number"), Value(80), Value(3)})};
    EXPECT_EQ(written, Value(expected));
}

TEST_F(PropertyTableTest, NewRowsTakeTheNextFreeNameAndAreUndoable) {
    PropertyTable& t = table(Kind::Properties, Dictionary{});
    // The first argument asks for a new row rather than a deletion. The second call finds "New
    // Property 1" taken and goes on to 2.
    t.addDeleteRow(true, std::nullopt);
    t.addDeleteRow(true, std::nullopt);
    EXPECT_EQ(column("key"), (std::vector<std::string>{"New Property 1", "New Property 2"}));
    EXPECT_EQ(undo_.undoActionName(), "Add Property");
    // Each addition is its own undo step, so the first row stays.
    undo_.undo();
    EXPECT_EQ(column("key"), (std::vector<std::string>{"New Property 1"}));

    PropertyTable& v = table(Kind::Variables, Array{variable("Zed", "#z", "Number", "1")});
    const auto at = v.addDeleteRow(true, std::nullopt);
    // The call answers the index of the new row. An empty optional would fail here too, before row
    // 1 is read.
    ASSERT_EQ(at, 1u);
    EXPECT_EQ(v.displayText(1, "variable"), "#varName");
    EXPECT_EQ(v.displayText(1, "type"), "Number");
    EXPECT_EQ(v.displayText(1, "value"), "0");
    // One past the highest order number in the table, which was 1.
    EXPECT_EQ(v.displayText(1, "order"), "2");
}

TEST_F(PropertyTableTest, TypedLineBreaksBecomeBlanksAndChangesUndo) {
    PropertyTable& t = table(Kind::Properties, Dictionary{});
    t.addDeleteRow(true, std::nullopt);
    EXPECT_EQ(t.setObjectValue(0, "key", Value("Two\nlines")), std::nullopt);
    EXPECT_EQ(t.displayText(0, "key"), "Two lines");
    EXPECT_EQ(undo_.undoActionName(), "Change Property");
    // Takes back the new key but not the row, as adding it was a separate step.
    undo_.undo();
    EXPECT_EQ(t.displayText(0, "key"), "New Property 1");
}

TEST_F(PropertyTableTest, ArrayValuesKeepTheirOtherElementsWhenWrittenBack) {
    Dictionary content;
    // The cell shows and edits the first element, "BIRT". The other two must survive the edit, the
    // last one still as a number.
    content.set("Birth", Array{Value("BIRT"), Value("extra"), Value(3)});
    content.set("Plain", Array{Value("one")});
    PropertyTable& t = table(Kind::Properties, content);
    EXPECT_EQ(t.displayText(0, "value"), "BIRT");
    ASSERT_EQ(t.setObjectValue(0, "value", Value("BIRTH")), std::nullopt);
    // Kept in a variable because dictionary() gives a pointer into this value.
    const Value made = t.makeDictionary();
    const Dictionary* written = made.dictionary();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written->get("Birth"), Value(Array{Value("BIRTH"), Value("extra"), Value(3)}));
    // An array of one element stays an array and is not reduced to its text.
    EXPECT_EQ(*written->get("Plain"), Value(Array{Value("one")}));
}

TEST_F(PropertyTableTest, FontsAndColoursRoundTripAndDescribeThemselvesLocaleFree) {
    PropertyTable& t = table(Kind::Fonts, Dictionary{});
    t.addDeleteRow(true, std::nullopt);
    // A new font row starts with this font. A whole size is shown without decimals, while 10.5
    // below keeps its point whatever the locale.
    EXPECT_EQ(t.displayText(0, "value"), "Lucida Grande, 12 pt");
    t.setFont(t.rows()[0], Font{"Mono", 10.5, 0});
    EXPECT_EQ(undo_.undoActionName(), "Change Font");
    EXPECT_EQ(t.displayText(0, "value"), "Mono, 10.5 pt");
    t.setColor(t.rows()[0], Color{1, 0, 0, 1}, "color");
    t.changeUnderline(t.rows()[0], true);
    // Written out before table() is called again, since that call destroys the table behind t.
    const Value written = t.makeDictionary();
    PropertyTable& again = table(Kind::Fonts, written);
    EXPECT_EQ(again.displayText(0, "value"), "Mono, 10.5 pt");
    EXPECT_EQ(again.rows()[0]->at("color").objectAs<ColorCell>()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(again.displayText(0, "underline"), "1");
    // The font column cannot be sorted by, and the click says so by answering false.
    EXPECT_FALSE(again.clickColumn("value"));
}

}  // namespace
}  // namespace kl
