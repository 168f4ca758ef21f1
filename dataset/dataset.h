// The navigation interface of a dataset, shared by the Access and MySQL layers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dataset/error.h"
#include "dataset/field.h"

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
  std::vector<std::unique_ptr<Field>>& mutableFields() { return fields_; }
  // The error "<dataset>: <message>".
  DataError error(const std::string& message) const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<Field>> fields_;
};

}  // namespace korvel
