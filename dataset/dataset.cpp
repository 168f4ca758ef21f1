// The dataset base: persistent fields and their look-up by column name.
#include "dataset/dataset.h"

#include "dataset/codepage.h"

namespace korvel {

DataSet::DataSet(std::string name) : name_(std::move(name)) {}

DataSet::~DataSet() = default;

Field& DataSet::addField(const std::string& componentName, const std::string& fieldName,
                         FieldKind kind, int size, bool required) {
  auto field = std::make_unique<Field>(componentName, fieldName, kind, size, required);
  field->setDataSet(this);
  fields_.push_back(std::move(field));
  return *fields_.back();
}

Field* DataSet::findField(const std::string& fieldName) const {
  for (const auto& field : fields_) {
    if (sameName(field->fieldName(), fieldName)) return field.get();
  }
  return nullptr;
}

Field& DataSet::fieldByName(const std::string& fieldName) const {
  Field* field = findField(fieldName);
  if (field == nullptr) throw error("Field '" + fieldName + "' not found");
  return *field;
}

DataError DataSet::error(const std::string& message) const {
  return DataError(name_ + ": " + message);
}

}  // namespace korvel
