// The stored form definition's datasets: SQL texts, parameters and persistent
// field lists, kept as data in the words of their lists.
#pragma once

#include <string>
#include <vector>

#include "dataset/dataset.h"

namespace korvel {

struct FieldDef {
  std::string component;  // "MYSTOKSIRKOD", "taksitad", "BARKODDSDesigner2BIRIM"
  std::string column;     // "SIRKOD", "adı", "2BIRIM"
  FieldKind kind;
  int size;  // characters for strings, 0 otherwise
  bool required;
};

struct DataSetDef {
  std::string name;                 // "MYSTOK"
  std::string table;                // "stok" (Access: the table name of a TableName dataset)
  std::vector<std::string> sql;     // stored lines; empty for a table dataset
  std::vector<std::string> params;  // "XSIRKOD", "XBARKOD"
  bool requestLive;
  std::vector<FieldDef> fields;
};

// The component name of a field: dataset name + column, characters that cannot
// stand in a name left out, "DSDesigner" before a column beginning with a digit.
std::string fieldComponentName(const std::string& dataSet, const std::string& column);

// "SIRKOD string 3, KODU string 20, SIRA float required, ADI wide text 100, ..."
// into field definitions of the dataset.
std::vector<FieldDef> parseFieldList(const std::string& dataSet, const std::string& list);

// Server, cariler, stoklar, taksit.
const std::vector<DataSetDef>& accessDataSetDefs();
// The twelve MySQL datasets, in the definition's order.
const std::vector<DataSetDef>& mySqlDataSetDefs();

}  // namespace korvel
