#include "mysql/handles.h"

#include <mysql.h>

namespace korvel {

void CloseConnection::operator()(MYSQL* connection) const { mysql_close(connection); }

void FreeResult::operator()(MYSQL_RES* result) const { mysql_free_result(result); }

}  // namespace korvel
