// The column entries of a table definition, checked against the counts and
// the row layout that the same definition states, before any row of the
// table is decoded with them. An entry that points a column at another
// column's bytes, at a slot no row has, or at a type the reader does not
// know makes the whole definition unsound.
#pragma once

// GLib first: mdbtools.h takes its headers in as C, which C++ GLib refuses.
#include <glib.h>
#include <mdbtools.h>

namespace korvel::access {

// The fewest bytes a value of a fixed-size type takes in a row; 0 for the
// variable-size types (texts and binaries are as long as declared) and for
// Yes/No, which lives in the null bitmap.
int storedWidth(int jetType);

// Whether the columns libmdb read for the table (mdb_read_columns) fit the
// definition: for every column a known type, a number below the definition's
// column slots and used once, a variable-column index below its variable
// slots and used once, and a fixed offset and length inside the fixed area a
// row of the table can hold, no two fixed columns sharing a byte. A table
// that never lost a column has its fixed columns packed from the start of the
// row and exactly as many variable columns as slots. Reads the definition's
// first page again (into the handle's page buffer).
bool soundTableDefinition(MdbHandle* mdb, MdbTableDef* table);

}  // namespace korvel::access
