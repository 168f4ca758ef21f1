// The benchmark's two kinds of child process, each run on its own so that
// their memory peaks do not mix.
#pragma once

#include <string>

namespace korvel::bench {

// The program: the form made for <folder>/KorvelConvert (server.mdb and
// datalar.mdb beside it), company code "1", then one press of `button`
// (1, 2, 4 or 5) measured. Every statement goes to `statementsFile`. With
// `splitAtPass` the figures are also given for the row loop and for what
// follows it (the ALAN = SIRA pass) apart. Figures go to `figuresFile`.
int runProgram(const std::string& folder, int button, bool splitAtPass,
               const std::string& statementsFile, const std::string& figuresFile);

// The raw Connector/C loop: the statements of `statementsFile` sent one by one
// with mysql_real_query to `database`, every result read and dropped. With
// `split` > 0 the figures are also given for the statements before that index
// and from it on.
int runRaw(const std::string& database, const std::string& statementsFile, long split,
           const std::string& figuresFile);

}  // namespace korvel::bench
