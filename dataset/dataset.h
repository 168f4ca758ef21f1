// The navigation interface of a dataset, shared by the Access and MySQL layers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dataset/error.h"
#include "dataset/field.h"
#include "dataset/nameindex.h"

namespace korvel {

// ---------------------------------------------------------------------------
// A dataset: a named record set with persistent fields (made by the form
// definition) or fields made from the result's columns when it opens.
class DataSet {
 public:
  explicit DataSet(std::string name);
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const std::string& name() const { return name_; }

  // Persistent fields, in stored order. The dataset owns them.
  Field& addField(const std::string& componentName, const std::string& fieldName, FieldKind kind,
                  int size = 0, bool required = false);
  const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
  // The field of the column of that name, letters compared without regard to
  // case; nullptr / DataError "<name>: Field '<fieldName>' not found".
  Field* findField(const std::string& fieldName) const;
  Field& fieldByName(const std::string& fieldName) const;

  virtual void open() = 0;
  virtual void close() = 0;
  virtual bool active() const = 0;
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  virtual int recordCount() const = 0;
  virtual int recNo() const = 0;  // 1-based position of the current row; 0 without one

 protected:
  // Drops every field (those made from a result's columns, at close).
  void dropFields();
  // The error "<dataset>: <message>".
  DataError error(const std::string& message) const;
  // "<name>: Cannot perform this operation on a closed dataset" unless active.
  void requireActive() const;

  // Binds the persistent fields, in stored order, each to the first result
  // column of its name (`columns` indexes the result's column names). The
  // first field that finds no column raises "<name>: Field '%s' not found",
  // the first whose column is of a kind that `accepts` refuses raises
  // "<name>: Type mismatch for field '%s', expecting: %s actual: %s".
  // bind(field, column) is called for each field that passed, in order.
  template <class ColumnKind, class Accepts, class Bind>
  void bindPersistentFields(const NameIndex& columns, ColumnKind&& columnKind, Accepts&& accepts,
                            Bind&& bind) const {
    for (const auto& field : fields_) {
      const size_t column = columns.find(field->fieldName());
      if (column == NameIndex::npos) throw notFound(field->fieldName());
      const FieldKind actual = columnKind(column);
      if (!accepts(field->kind(), actual)) throw typeMismatch(*field, actual);
      bind(*field, column);
    }
  }

 private:
  DataError notFound(const std::string& fieldName) const;
  DataError typeMismatch(const Field& field, FieldKind actual) const;

  std::string name_;
  std::vector<std::unique_ptr<Field>> fields_;
  // The fields by column name, made again at the first look-up after the
  // fields changed.
  mutable NameIndex fieldIndex_;
  mutable bool fieldIndexStale_ = true;
};

}  // namespace korvel
