// The dataset base: persistent fields, their look-up by column name and
// their binding to a result's columns.
#include "dataset/dataset.h"

#include "dataset/codepage.h"

namespace korvel {

// Takes ownership of the dataset's name, which error() puts in front of every message it builds.
DataSet::DataSet(std::string name) : name_(std::move(name)) {}

DataSet::~DataSet() = default;

Field& DataSet::addField(const std::string& componentName, const std::string& fieldName,
                         FieldKind kind, int size, bool required) {
  // The Field lives on the heap behind a unique_ptr, so the reference returned below stays valid
  // when fields_ grows, until dropFields() clears it.
  auto field = std::make_unique<Field>(componentName, fieldName, kind, size, required);
  field->setDataSet(this);
  fields_.push_back(std::move(field));
  // Marks the name index out of date so that the next findField() rebuilds it; without this a new
  // field could not be found by name.
  fieldIndexStale_ = true;
  return *fields_.back();
}

void DataSet::dropFields() {
  fields_.clear();
  fieldIndexStale_ = true;
}

Field* DataSet::findField(const std::string& fieldName) const {
  // The index is rebuilt only after addField() or dropFields() marked it stale, so adding many
  // fields in a row costs one rebuild at the next look-up.
  if (fieldIndexStale_) {
    fieldIndex_.assign(fields_.size(),
                       [this](size_t i) -> std::string_view { return fields_[i]->fieldName(); });
    fieldIndexStale_ = false;
  }
  const size_t at = fieldIndex_.find(fieldName);
  return at == NameIndex::npos ? nullptr : fields_[at].get();
}

Field& DataSet::fieldByName(const std::string& fieldName) const {
  Field* field = findField(fieldName);
  // fieldByName() turns the nullptr of findField() into the dataset's "Field '<name>' not found"
  // error.
  if (field == nullptr) throw notFound(fieldName);
  return *field;
}

DataError DataSet::error(const std::string& message) const {
  return DataError(name_ + ": " + message);
}

void DataSet::requireActive() const {
  if (!active()) throw error("Cannot perform this operation on a closed dataset");
}

DataError DataSet::notFound(const std::string& fieldName) const {
  return error("Field '" + fieldName + "' not found");
}

// For example "Orders: Type mismatch for field 'Total', expecting: <kind> actual: <kind>", with
// both kinds taken from kindName().
DataError DataSet::typeMismatch(const Field& field, FieldKind actual) const {
  return error("Type mismatch for field '" + field.fieldName() +
               "', expecting: " + kindName(field.kind()) + " actual: " + kindName(actual));
}

}  // namespace korvel
