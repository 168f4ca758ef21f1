// Parsing and running the SELECT texts of the Access datasets.
#include "access/selectsql.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "dataset/ascii.h"
#include "dataset/codepage.h"

namespace korvel::access {

namespace {

// Raised by parse when the first token is not the word SELECT, so text that is empty or only
// spaces also gets it, since its first token is End.
const char kNotAStatement[] =
    "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.";
const char kFromClause[] = "Syntax error in FROM clause.";
// Raised by RowFilter::resolve when a WHERE clause names a column that findColumn cannot match in
// the table.
const char kMissingValue[] = "No value given for one or more required parameters.";
// Raised by RowFilter::compare when a text column meets a number literal, or a numeric column
// meets a text literal.
const char kMismatch[] = "Data type mismatch in criteria expression.";

// number is set only for Number tokens. Every other kind carries 0 there.
struct Token {
  enum class Kind { Word, Name, Number, Text, Symbol, End };
  Kind kind = Kind::End;
  std::string text;  // words as written, names unbracketed, texts unquoted
  double number = 0;
};

// A recursive-descent parser over a token list that tokenize builds in full in the constructor.
// at_ indexes the current token. The list always ends in an End token, so the isWord, isSymbol and
// isNameToken checks can look at tokens_[at_] without a bounds test.
class Parser {
 public:
  explicit Parser(const std::string& sql) : sql_(sql) { tokenize(); }

  SelectQuery parse() {
    SelectQuery query;
    if (!isWord("select")) throw DataError(kNotAStatement);
    ++at_;
    // The * means every column is selected, and query.columns stays empty.
    if (isSymbol("*")) {
      ++at_;
    } else {
      do {
        if (!query.columns.empty()) ++at_;  // the comma
        SelectColumn column;
        column.column = name();
        column.name = column.column;
        if (isWord("as")) {
          ++at_;
          column.name = name();
        }
        query.columns.push_back(std::move(column));
      } while (isSymbol(","));
    }
    if (!isWord("from")) throw syntaxError();
    ++at_;
    if (!isNameToken()) throw DataError(kFromClause);
    // A bracketed name or any non-keyword word is taken as the table name, as written.
    query.table = tokens_[at_++].text;
    if (isWord("where")) {
      ++at_;
      query.where = orExpression();
    }
    if (isSymbol(";")) ++at_;
    // Any token left over is an error. With a WHERE clause it is a general syntax error; without
    // one it counts against FROM. For example, "SELECT * FROM t x" stops after t and raises
    // kFromClause.
    if (tokens_[at_].kind != Token::Kind::End)
      throw query.where ? syntaxError() : DataError(kFromClause);
    return query;
  }

 private:
  DataError syntaxError() const {
    return DataError("Syntax error in query expression '" + sql_ + "'.");
  }

  // Bracketed names keep every byte up to the first ']'. Quoted texts may use either quote sign
  // and double it to include it: 'it''s' gives it's. A lone '-' stays a symbol, and test folds it
  // into the number.
  void tokenize() {
    size_t i = 0;
    const size_t n = sql_.size();
    while (i < n) {
      const unsigned char c = sql_[i];
      if (std::isspace(c)) {
        ++i;
      } else if (c == '[') {
        const size_t close = sql_.find(']', i + 1);
        if (close == std::string::npos) throw syntaxError();
        tokens_.push_back({Token::Kind::Name, sql_.substr(i + 1, close - i - 1), 0});
        i = close + 1;
      } else if (c == '\'' || c == '"') {
        std::string text;
        size_t j = i + 1;
        for (;; ++j) {
          if (j >= n) throw syntaxError();
          if (sql_[j] == char(c)) {
            if (j + 1 < n && sql_[j + 1] == char(c)) {
              text += char(c);
              ++j;
              continue;
            }
            break;
          }
          text += sql_[j];
        }
        tokens_.push_back({Token::Kind::Text, text, 0});
        i = j + 1;
      } else if (std::isdigit(c) ||
                 (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql_[i + 1])))) {
        double number = 0;
        // from_chars reads the longest number it can, exponent included, so "1e3" is one Number
        // token of 1000 and ".5" gives 0.5.
        const auto [end, error] = std::from_chars(sql_.data() + i, sql_.data() + n, number);
        if (error != std::errc()) throw syntaxError();
        const size_t length = size_t(end - (sql_.data() + i));
        tokens_.push_back({Token::Kind::Number, sql_.substr(i, length), number});
        i += length;
      } else if (isNameByte(c)) {
        size_t j = i;
        while (j < n && isNameByte(static_cast<unsigned char>(sql_[j]))) ++j;
        tokens_.push_back({Token::Kind::Word, sql_.substr(i, j - i), 0});
        i = j;
      } else {
        // Two-character operators come before their one-character prefixes, so "<=" is one symbol
        // rather than "<" followed by "=".
        static const char* const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">",
                                              ",",  "*",  "(",  ")",  ";", "-"};
        bool found = false;
        for (const char* symbol : symbols) {
          const size_t length = std::strlen(symbol);
          if (sql_.compare(i, length, symbol) == 0) {
            tokens_.push_back({Token::Kind::Symbol, symbol, 0});
            i += length;
            found = true;
            break;
          }
        }
        if (!found) throw syntaxError();
      }
    }
    tokens_.push_back({Token::Kind::End, std::string(), 0});
  }

  // Case-insensitive. A column or table with one of these names can only be written in brackets,
  // such as [from].
  static bool isKeyword(const std::string& word) {
    static const char* const keywords[] = {"select", "from", "where", "and", "or",
                                           "not",    "is",   "null",  "as"};
    const std::string lower = asciiLowered(word);
    for (const char* keyword : keywords)
      if (lower == keyword) return true;
    return false;
  }

  bool isWord(const char* keyword) const {
    return tokens_[at_].kind == Token::Kind::Word && asciiLowered(tokens_[at_].text) == keyword;
  }
  bool isSymbol(const char* symbol) const {
    return tokens_[at_].kind == Token::Kind::Symbol && tokens_[at_].text == symbol;
  }
  bool isNameToken() const {
    const Token& token = tokens_[at_];
    return token.kind == Token::Kind::Name ||
           (token.kind == Token::Kind::Word && !isKeyword(token.text));
  }
  std::string name() {
    if (!isNameToken()) throw syntaxError();
    return tokens_[at_++].text;
  }

  std::unique_ptr<Condition> joined(Condition::Kind kind, std::unique_ptr<Condition> left,
                                    std::unique_ptr<Condition> right) {
    auto node = std::make_unique<Condition>();
    node->kind = kind;
    node->operands.push_back(std::move(left));
    node->operands.push_back(std::move(right));
    return node;
  }

  // OR binds loosest, then AND, then NOT. Chains group to the left, so a OR b OR c becomes
  // Or(Or(a, b), c).
  std::unique_ptr<Condition> orExpression() {
    auto left = andExpression();
    while (isWord("or")) {
      ++at_;
      left = joined(Condition::Kind::Or, std::move(left), andExpression());
    }
    return left;
  }

  std::unique_ptr<Condition> andExpression() {
    auto left = notExpression();
    while (isWord("and")) {
      ++at_;
      left = joined(Condition::Kind::And, std::move(left), notExpression());
    }
    return left;
  }

  // NOT recurses into itself, so NOT NOT x nests twice. A parenthesised group returns its inner
  // tree without a node of its own.
  std::unique_ptr<Condition> notExpression() {
    if (isWord("not")) {
      ++at_;
      auto node = std::make_unique<Condition>();
      node->kind = Condition::Kind::Not;
      node->operands.push_back(notExpression());
      return node;
    }
    if (isSymbol("(")) {
      ++at_;
      auto inner = orExpression();
      if (!isSymbol(")")) throw syntaxError();
      ++at_;
      return inner;
    }
    return test();
  }

  // Only a leaf test sets column. The And, Or and Not nodes built by joined and notExpression
  // leave it empty, and RowFilter::resolve relies on that.
  std::unique_ptr<Condition> test() {
    auto node = std::make_unique<Condition>();
    node->column = name();
    if (isWord("is")) {
      ++at_;
      node->kind = Condition::Kind::IsNull;
      if (isWord("not")) {
        ++at_;
        node->kind = Condition::Kind::IsNotNull;
      }
      if (!isWord("null")) throw syntaxError();
      ++at_;
      return node;
    }
    static const std::pair<const char*, Condition::Compare> operators[] = {
        {"=", Condition::Compare::Equal},        {"<>", Condition::Compare::NotEqual},
        {"!=", Condition::Compare::NotEqual},    {"<", Condition::Compare::Less},
        {">", Condition::Compare::Greater},      {"<=", Condition::Compare::LessEqual},
        {">=", Condition::Compare::GreaterEqual}};
    bool found = false;
    // There is no break, but a Symbol token holds exactly one operator text, so at most one entry
    // matches.
    for (const auto& [symbol, compare] : operators) {
      if (isSymbol(symbol)) {
        node->compare = compare;
        found = true;
      }
    }
    if (!found) throw syntaxError();
    ++at_;
    // A minus is allowed only before a number. "x = -'a'" is a syntax error.
    bool negative = false;
    if (isSymbol("-")) {
      negative = true;
      ++at_;
    }
    const Token& literal = tokens_[at_];
    if (literal.kind == Token::Kind::Number) {
      node->literal = negative ? -literal.number : literal.number;
    } else if (literal.kind == Token::Kind::Text && !negative) {
      node->literal = literal.text;
    } else {
      throw syntaxError();
    }
    ++at_;
    node->kind = Condition::Kind::Compare;
    return node;
  }

  // This refers to the caller's string, so that string must outlive the Parser. parseSelect uses
  // the Parser within a single expression.
  const std::string& sql_;
  std::vector<Token> tokens_;
  size_t at_ = 0;
};

// Three-valued logic: nullopt stands for "unknown" (a comparison with NULL).
class RowFilter {
 public:
  explicit RowFilter(const TableData& table) : table_(table) {}

  // Must run over the whole tree before evaluate, because evaluate and compare look each leaf up
  // with columns_.at, which throws for a leaf that was never resolved.
  void resolve(const Condition& condition) {
    if (!condition.column.empty()) {
      const auto column = findColumn(table_, condition.column);
      if (!column) throw DataError(kMissingValue);
      columns_[&condition] = *column;
    }
    for (const auto& operand : condition.operands) resolve(*operand);
  }

  // Both operands of And and Or are always evaluated. A kMismatch on the right side is therefore
  // raised even when the left side already decides the result. False wins over unknown in And, as
  // in NULL AND false = false, while NULL AND true stays unknown.
  std::optional<bool> evaluate(const Condition& condition, size_t row) const {
    switch (condition.kind) {
      case Condition::Kind::And: {
        const auto left = evaluate(*condition.operands[0], row);
        const auto right = evaluate(*condition.operands[1], row);
        if (left == false || right == false) return false;
        if (!left || !right) return std::nullopt;
        return true;
      }
      case Condition::Kind::Or: {
        const auto left = evaluate(*condition.operands[0], row);
        const auto right = evaluate(*condition.operands[1], row);
        if (left == true || right == true) return true;
        if (!left || !right) return std::nullopt;
        return false;
      }
      case Condition::Kind::Not: {
        const auto inner = evaluate(*condition.operands[0], row);
        if (!inner) return std::nullopt;
        return !*inner;
      }
      case Condition::Kind::IsNull:
      case Condition::Kind::IsNotNull: {
        // TableData::value gives nullopt for a NULL, and that is the only test here.
        const bool isNull = !table_.value(columns_.at(&condition), row).has_value();
        return isNull == (condition.kind == Condition::Kind::IsNull);
      }
      case Condition::Kind::Compare:
        return compare(condition, row);
    }
    return std::nullopt;
  }

 private:
  // A NULL value is unknown under every operator, so even "x <> 5" does not select a NULL row.
  std::optional<bool> compare(const Condition& condition, size_t row) const {
    const auto value = table_.value(columns_.at(&condition), row);
    if (!value) return std::nullopt;
    int order = 0;
    if (const auto* text = std::get_if<std::string>(&*value)) {
      const auto* literal = std::get_if<std::string>(&condition.literal);
      if (!literal) throw DataError(kMismatch);
      // Texts that sameName holds equal get order 0. Otherwise the ASCII-lowered forms decide, and
      // when those match the original bytes break the tie, so the order is never 0. For example,
      // "abc" against "ABD" lowers to "abc" < "abd", giving -1.
      if (!sameName(*text, *literal)) {
        const std::string a = asciiLowered(*text);
        const std::string b = asciiLowered(*literal);
        order = a < b ? -1 : (a > b ? 1 : (*text < *literal ? -1 : 1));
      }
    } else {
      const auto* literal = std::get_if<double>(&condition.literal);
      if (!literal) throw DataError(kMismatch);
      // Whole-number values are widened to double, so an Integer 3 equals the literal 3.0.
      const double number = std::holds_alternative<int64_t>(*value)
                                ? double(std::get<int64_t>(*value))
                                : std::get<double>(*value);
      order = number < *literal ? -1 : (number > *literal ? 1 : 0);
    }
    switch (condition.compare) {
      case Condition::Compare::Equal:
        return order == 0;
      case Condition::Compare::NotEqual:
        return order != 0;
      case Condition::Compare::Less:
        return order < 0;
      case Condition::Compare::Greater:
        return order > 0;
      case Condition::Compare::LessEqual:
        return order <= 0;
      case Condition::Compare::GreaterEqual:
        return order >= 0;
    }
    return std::nullopt;
  }

  const TableData& table_;
  std::map<const Condition*, size_t> columns_;
};

}  // namespace

SelectQuery parseSelect(const std::string& sql) { return Parser(sql).parse(); }

// Returns the first column, in table order, whose name sameName matches; nullopt when there is
// none.
std::optional<size_t> findColumn(const TableData& table, const std::string& name) {
  for (size_t i = 0; i < table.columns.size(); ++i)
    if (sameName(table.columns[i].name, name)) return i;
  return std::nullopt;
}

// Without a condition, every row index from 0 to rowCount - 1 is returned. With one, only rows
// that evaluate to true are kept, and unknown counts as not selected. The result is always in
// ascending row order.
std::vector<size_t> selectRows(const TableData& table, const Condition* where) {
  std::vector<size_t> rows;
  if (!where) {
    rows.resize(table.rowCount);
    for (size_t i = 0; i < table.rowCount; ++i) rows[i] = i;
    return rows;
  }
  RowFilter filter(table);
  filter.resolve(*where);
  for (size_t i = 0; i < table.rowCount; ++i)
    if (filter.evaluate(*where, i) == true) rows.push_back(i);
  return rows;
}

}  // namespace korvel::access
