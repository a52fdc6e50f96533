#pragma once
// The installer's variables, created with their defaults at start-up and
// alive for the whole run. Text variables keep their length: answer fields
// edit them in place.

#include <string>

namespace installer {

struct InstallerVariables {
  int BLEXIST = 0;
  std::string SAVOLD = "Y";
  std::string COPYOK = "Y";
  std::string PAGFUNIN = "Y";
  std::string PORTIN = "2";
  std::string PREIN = std::string(2, ' ');
  std::string PODETECTIN = "Y";
  std::string ECNAMEIN = std::string(26, ' ');
  std::string ECPAGEIN = std::string(14, ' ');
  std::string ECACIN = std::string(5, ' ');
  std::string MODAE = "Y";
  int UDOK = 0;
  int ALREADY = 0;
  int FILEMISS = 0;
  int ERRORFLAG = 0;
};

}  // namespace installer
