/*
 * Reads and writes the text tables of shape values, and switches the evaluation's and the move
 * order's tables to built-in, file or zero values. Both tables share one path: parseShapeValues
 * checks the text into a private copy, and useBuiltIn or loadInto hands it the target table and
 * then calls refreshShapeSetsInUse. settleShapeUse derives its flags from the finished tables and
 * from networkTracked, so it comes after both are settled.
 */
#include "search/shape_values.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board/cell_features.h"

namespace {

// The position of a name is the set's index in the tables, for reading and for writing alike, so
// the order matters.
const char* const SET_NAMES[SHAPE_SET_COUNT] = {"renju_black", "renju_white", "freestyle", "standard"};
const char* const VIEW_NAMES[2] = {"own", "other"};

// The texts of the built-in values and order values: each file is a raw
// string literal.
const char BUILT_IN_TEXT[] =
#include "search/shape_values.inc"
    ;
const char BUILT_IN_ORDER_TEXT[] =
#include "search/shape_order.inc"
    ;

int indexOf(const char* const* names, int count, std::string_view name) {
    for (int i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return -1;
}

}  // namespace

bool parseShapeValues(std::string_view text, ShapeValueTables& values, std::string& error) {
    static ShapeValueTables read;
    // The copy outlives the call, so values of an earlier text are cleared first; shape 0 is never
    // written below and stays 0.
    std::memset(read, 0, sizeof read);
    bool seen[SHAPE_SET_COUNT][2] = {};
    int lines = 0, number = 0;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Lets a file with CR LF line ends through; a line of CR alone then counts as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string set, view;
        words >> set >> view;
        const int s = indexOf(SET_NAMES, SHAPE_SET_COUNT, set), v = indexOf(VIEW_NAMES, 2, view);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (s < 0 || v < 0) {
            error = where + "not a set (renju_black, renju_white, freestyle, standard) and a view (own, other)";
            return false;
        }
        if (seen[s][v]) {
            error = where + set + " " + view + " a second time";
            return false;
        }
        seen[s][v] = true;
        ShapeValue* row = read[s].of;
        uint32_t shape = 1;
        for (std::string word; words >> word; ++shape) {
            char* end = nullptr;
            const long value = std::strtol(word.c_str(), &end, 10);
            // A word such as 12x stops the conversion at the x and is refused. A number too large
            // for long comes back as the nearest limit of long, which the range test refuses.
            if (*end != '\0' || word.empty() || value < -32767 || value > 32767) {
                error = where + "'" + word + "' is not a whole number from -32767 to 32767";
                return false;
            }
            // Tested before the store, so a value too many is not written past the row's end.
            if (shape >= SHAPE_COUNT) {
                error = where + "more than " + std::to_string(SHAPE_COUNT - 1) + " values";
                return false;
            }
            (v == 0 ? row[shape].own : row[shape].other) = int16_t(value);
        }
        // The counter starts at 1 and ends one past the last value stored: 2379 values leave it at
        // 2380, and the message says 2379.
        if (shape != SHAPE_COUNT) {
            error = where + std::to_string(shape - 1) + " values, not " + std::to_string(SHAPE_COUNT - 1);
            return false;
        }
        ++lines;
    }
    // Repeats are refused above, so eight lines mean that every set and view came once.
    if (lines != 2 * int(SHAPE_SET_COUNT)) {
        error = std::to_string(lines) + " lines of values, not " + std::to_string(2 * SHAPE_SET_COUNT);
        return false;
    }
    std::memcpy(values, read, sizeof read);
    return true;
}

std::string formatShapeValues(const ShapeValueTables& values, std::string_view comment) {
    std::string text;
    std::istringstream lines{std::string(comment)};
    // The # makes parseShapeValues skip these lines when it reads the text back; an empty comment
    // adds none.
    for (std::string line; std::getline(lines, line);) text += "# " + line + "\n";
    for (uint32_t s = 0; s < SHAPE_SET_COUNT; ++s)
        for (int v = 0; v < 2; ++v) {
            text += std::string(SET_NAMES[s]) + " " + VIEW_NAMES[v];
            for (uint32_t shape = 1; shape < SHAPE_COUNT; ++shape) {
                const ShapeValue value = values[s].of[shape];
                text += ' ';
                text += std::to_string(v == 0 ? value.own : value.other);
            }
            text += "\n";
        }
    return text;
}

namespace {

bool useBuiltIn(const char* text, ShapeValueTables& into) {
    std::string error;
    const bool read = parseShapeValues(text, into, error);
    // A failed parse leaves the target as it was, so it is zeroed here to drop what it held
    // before.
    if (!read) std::memset(into, 0, sizeof into);
    refreshShapeSetsInUse();
    return read;
}

bool someSet(const ShapeValueTables& tables) {
    for (const ShapeValues& set : tables)
        if (someValueSet(set)) return true;
    return false;
}

bool loadInto(const char* path, ShapeValueTables& into, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot read ") + path;
        return false;
    }
    // One byte past the limit tells a file that is too large.
    std::string text(SHAPE_FILE_MOST_BYTES + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    // A short read is normal here: gcount gives the bytes that came, and only a file past the
    // limit fills the whole buffer.
    text.resize(size_t(file.gcount()));
    if (text.size() > SHAPE_FILE_MOST_BYTES) {
        error = std::string(path) + ", more than " + std::to_string(SHAPE_FILE_MOST_BYTES) +
                " bytes: not a file of values";
        return false;
    }
    if (!parseShapeValues(text, into, error)) {
        error = std::string(path) + ", " + error;
        return false;
    }
    refreshShapeSetsInUse();
    return true;
}

}  // namespace

bool useBuiltInShapeValues() { return useBuiltIn(BUILT_IN_TEXT, ShapeValueSets); }

bool useBuiltInShapeOrder() { return useBuiltIn(BUILT_IN_ORDER_TEXT, ShapeOrderSets); }

void settleShapeUse() {
    // Set first, because the assignment to shapesTracked reads it.
    shapeOrderUsed = someShapeOrderSet();
    // Values that are all 0 add nothing: the board need not keep the shapes,
    // unless a network reads the codes their sync refreshes.
    shapesTracked = someShapeValueSet() || shapeOrderUsed || networkTracked;
}

void clearShapeValues() {
    std::memset(ShapeValueSets, 0, sizeof ShapeValueSets);
    std::memset(ShapeOrderSets, 0, sizeof ShapeOrderSets);
    refreshShapeSetsInUse();
}

bool someShapeValueSet() { return someSet(ShapeValueSets); }

bool someShapeOrderSet() { return someSet(ShapeOrderSets); }

bool loadShapeValues(const char* path, std::string& error) { return loadInto(path, ShapeValueSets, error); }

bool loadShapeOrder(const char* path, std::string& error) { return loadInto(path, ShapeOrderSets, error); }
