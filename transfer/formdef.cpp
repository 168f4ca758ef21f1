/*
 * Turns the form definition's compact field lists into field definitions, and holds the two lists
 * of dataset definitions that the main form builds its datasets from. Each dataset definition
 * comes through table or query, which pass its comma-separated field text to parseFieldList.
 * parseFieldList cuts that text at commas and hands each item to parseItem, which reads the
 * column, kind, size and required flag. fieldComponentName gives each field its component name,
 * which is the name the form later uses to look the field up. Any item that cannot be read throws
 * std::logic_error while the list is first built.
 */
#include "transfer/formdef.h"

#include <cctype>
#include <sstream>

namespace korvel {

// Joins the dataset name to the column's letters, digits and underscores, dropping every other
// byte; a column that starts with a digit gets "DSDesigner" between the two. For example BARKOD
// with 2BIRIM gives BARKODDSDesigner2BIRIM, and Server with Host_IP gives ServerHost_IP. An empty
// column gives the dataset name alone.
std::string fieldComponentName(const std::string& dataSet, const std::string& column) {
  std::string name = dataSet;
  // The cast to unsigned char keeps bytes above 127 from reaching std::isdigit as negative values,
  // which it does not accept.
  if (!column.empty() && std::isdigit(static_cast<unsigned char>(column[0]))) name += "DSDesigner";
  // std::isalnum follows the C locale that program start-up takes from the environment. Where that
  // locale rejects the bytes of a non-ASCII letter, taksit's column adı becomes taksitad, the name
  // the form's used-field list expects.
  for (unsigned char c : column)
    if (std::isalnum(c) || c == '_') name += static_cast<char>(c);
  return name;
}

namespace {

// Never returns: a malformed item ends the parse with std::logic_error naming the dataset and the
// item as written, for example field list of taksit: cannot read "kodu".
[[noreturn]] void badList(const std::string& dataSet, const std::string& item) {
  throw std::logic_error("field list of " + dataSet + ": cannot read \"" + item + "\"");
}

// Reads one item as whitespace-separated words: the column, the kind, then "required" and a size
// in any order. For example "UNVANI wide text 100" gives a WideString of size 100, and "SIRA float
// required" gives a required Float of size 0.
FieldDef parseItem(const std::string& dataSet, const std::string& item) {
  std::istringstream in(item);
  std::vector<std::string> words;
  // Extraction with >> skips the blanks left after each comma, so leading, trailing and repeated
  // spaces do not matter.
  for (std::string w; in >> w;) words.push_back(w);
  // An empty item, as between two adjacent commas, or a column with no kind is rejected here.
  if (words.size() < 2) badList(dataSet, item);
  // The field starts at size 0 and not required, unless later words say otherwise; the column
  // keeps its case and spelling as written.
  FieldDef def{fieldComponentName(dataSet, words[0]), words[0], FieldKind::Unknown, 0, false};
  size_t i = 1;
  const std::string& kind = words[i++];
  if (kind == "string") {
    def.kind = FieldKind::String;
    // Only the two string kinds carry a size; a later word starting with a digit replaces this 20.
    def.size = 20;  // the string field's default size
  } else if (kind == "wide") {
    // "wide" is accepted only as the two words "wide text"; "wide" at the end of the item or
    // before any other word throws.
    if (i >= words.size() || words[i++] != "text") badList(dataSet, item);
    def.kind = FieldKind::WideString;
    def.size = 20;
  } else if (kind == "float") {
    def.kind = FieldKind::Float;
  } else if (kind == "integer") {
    def.kind = FieldKind::Integer;
  } else if (kind == "date") {
    def.kind = FieldKind::Date;
  } else if (kind == "time") {
    def.kind = FieldKind::Time;
  } else if (kind == "date-time") {
    def.kind = FieldKind::DateTime;
  } else if (kind == "memo") {
    def.kind = FieldKind::Memo;
  } else if (kind == "blob") {
    def.kind = FieldKind::Blob;
  } else {
    badList(dataSet, item);
  }
  // Each remaining word is either the flag or a size. A repeated flag changes nothing, and with
  // two sizes the last one wins.
  for (; i < words.size(); ++i) {
    if (words[i] == "required") {
      def.required = true;
    } else if (!words[i].empty() && std::isdigit(static_cast<unsigned char>(words[i][0])) &&
               (def.kind == FieldKind::String || def.kind == FieldKind::WideString)) {
      // std::stoi reads the leading digits and ignores the rest of the word, so "50x" gives 50; a
      // number beyond int range throws std::out_of_range rather than std::logic_error.
      def.size = std::stoi(words[i]);
    } else {
      // A size word after a non-string kind, such as "kodu float 5", also lands here.
      badList(dataSet, item);
    }
  }
  return def;
}

}  // namespace

// Cuts the list at each comma and parses the pieces in order, so the fields keep the order of the
// text. An empty list gives no fields, as for MYCARI. A single trailing comma adds nothing, while
// a leading or doubled comma yields an empty item that throws.
std::vector<FieldDef> parseFieldList(const std::string& dataSet, const std::string& list) {
  std::vector<FieldDef> fields;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    // With no comma left, the last item runs to the end of the text.
    if (comma == std::string::npos) comma = list.size();
    fields.push_back(parseItem(dataSet, list.substr(start, comma - start)));
    // After the last item, start passes the end of the text and the loop stops; after a trailing
    // comma it equals the size and the loop stops too.
    start = comma + 1;
  }
  return fields;
}

namespace {

// A dataset read whole from a table, with no SQL, no parameters and not live; the form gives such
// a dataset the table name instead of SQL.
DataSetDef table(const std::string& name, const std::string& table, const std::string& fields) {
  return {name, table, {}, {}, false, parseFieldList(name, fields)};
}

// A dataset read through SQL given as separate lines, with its parameter names in the order they
// are added and the live flag; the table name is kept alongside. For Access datasets the form
// joins the lines with CR LF, while MySQL queries get the lines as they are.
DataSetDef query(const std::string& name, const std::string& table, std::vector<std::string> sql,
                 std::vector<std::string> params, bool live, const std::string& fields) {
  return {name, table, std::move(sql), std::move(params), live, parseFieldList(name, fields)};
}

}  // namespace

// The Access datasets: Server, the table holding the MySQL connection settings, and the three
// source tables the transfers read. The vector is built and parsed once, on the first call, and
// then returned by reference; if parsing throws, the next call tries to build it again.
const std::vector<DataSetDef>& accessDataSetDefs() {
  static const std::vector<DataSetDef> defs = {
      table("Server", "server",
            "databasename wide text 50, username wide text 50, password wide text 50, "
            "Host_IP wide text 50, serverport wide text 50"),
      query("cariler", "carikartlar", {"select  *  from carikartlar"}, {}, false,
            "KODU integer, UNVANI wide text 100, ADRES wide text 200, SEMT wide text 50, "
            "ILCE wide text 50, SEHIR wide text 50, VERGIDAIRESI wide text 50, "
            "VERGINO wide text 50, YETKILI wide text 50, TELEFON1 wide text 50, "
            "TELEFON2 wide text 50, FAX wide text 50, WEBADRESI wide text 50, MAIL wide text 50, "
            "BORCBAKIYE integer, ALACAKBAKIYE integer, SIRKOD wide text 50, "
            "ESKIKODU wide text 50, HESAPTURU integer, SATICIKODU wide text 50"),
      query("stoklar", "stoklar", {"select *  from  stoklar"}, {}, false,
            "STOKKODU wide text 20, BARKODU wide text 20, STOKADI wide text 100, "
            "BIRIM wide text 10, KDV wide text 3, ALISFIYATI wide text 20, "
            "SATISFIYATI wide text 20, MIKTARI integer, GRUPKODU integer, GRUPKODU2 integer"),
      query("taksit", "taksit", {"select  *  from taksit"}, {}, false,
            "kodu float, adı wide text 255, Vade date-time, Tutar float, Tahsilat float, "
            "Kalan float"),
  };
  return defs;
}

// The MySQL targets, built once in the same way as the Access list. Each parameter name matches a
// :name in its SQL, for example XSIRKOD and XBARKOD in BARKOD's where clause. MYCARI and the two
// cari opening datasets have an empty field list, so they have no persistent fields.
const std::vector<DataSetDef>& mySqlDataSetDefs() {
  static const std::vector<DataSetDef> defs = {
      query("MYCARI", "firma", {"select * from  firma"}, {}, true, ""),
      query(
          "MYSTOK", "stok", {"select *  from  stok"}, {}, true,
          "SIRKOD string 3, KODU string 20, ADI string 40, BIRIM string 5, GRUPKODU float, "
          "GRUPKODU1 float, GRUPKODU2 float, KDV float, ALISFIYAT float, SFIYAT1 float, SFIYAT1TEMP"
          " float, USER string 15, MUHKODU string 20, URETICIKODU float, BARKODU float, OZELKODU "
          "float, DOVIZTURU string 20, STOKTIPKODU string 3, STOKTIP_ADI string 30, ALAN float"),
      query(
          "BARKOD", "stok",
          {"select *  from  stok", "where", "SIRKOD=:XSIRKOD AND", "BARKODU=:XBARKOD "},
          {"XSIRKOD", "XBARKOD"}, true,
          "SIRA float required, SIRKOD string 3, KODU string 20, ADI string 200, BIRIM string 5, "
          "GRUPKODU float, GRUPKODU1 float, GRUPKODU2 float, KDV float, ISKONTO float, DOVKOD "
          "string 10, ALISFIYAT float, SFIYAT1 float, SFIYAT2 float, SFIYAT3 float, SFIYAT1TEMP "
          "float, SFIYAT2TEMP float, SFIYAT3TEMP float, KRITIKSTOK float, GIRMIK float, CIKMIK "
          "float, MEVCUT float, KDVD string 5, URUNADI string 15, PLUTUS string 2, SATIS string 1, "
          "STOKONAY string 1, FTARIH string 8, USDALIS float, USDSATIS float, USDSATIS2 float, "
          "USDSATIS3 float, USER string 15, ALISISKONTO float, MUHKODU string 20, 2BIRIM string 5, "
          "2BIRIMMIKTAR float, 3BIRIM string 5, 3BIRIMMIKTAR float, URETICIKODU float, BARKODU "
          "float, BARKODU1 string 100, BARKODU2 string 100, BARKODU3 string 100, BARKODU4 string "
          "100, BARKODU5 string 100, BARKODU6 string 100, BARKODU7 string 100, BARKODU8 string 100,"
          " BARKODU9 string 100, BARKODU10 string 100, OZELKODU float, RESIM blob, DEVREDEN float, "
          "DOVIZTURU string 20, DEVREDENTUTAR float, GIRISLERINTUTARI float, CIKISLARINTUTARI "
          "float, STOKBAKIYESITUTARI float, DEVREDENTUTARDVZ float, GIRISLERINTUTARIDVZ float, "
          "CIKISLARINTUTARIDVZ float, STOKBAKIYESITUTARIDVZ float, ORTSATISFIYATI float, "
          "ORTALISFIYATI float, ORTSATISFIYATIDVZ float, ORTALISFIYATIDVZ float, Pluno string 4, "
          "Rafomru string 3, Dara string 4, Departmankodu string 2, ADI2 string 28, ICERIK string "
          "100, alternatifstok1 string 100, alternatifstok2 string 100, alternatifstok3 string 100,"
          " alternatifstok4 string 20, REZERV float, STOKOZELIK memo, RAFKODU integer, OTV float, "
          "EN float, EN_OLCU string 20, BOY float, BOY_OLCU string 10, YUKSEKLIK float, "
          "YUKSEKLIK_OLCU string 10, ALAN float, ALAN_OLCU string 10, NETHACIM float, NETHACIM_OLCU"
          " string 10, BURUTHACIM float, BURUTHACIM_OLCU string 10, NETAGIRLIK float, "
          "NETAGIRLIK_OLCU string 10, BURUTAGIRLIK float, BURUTAGIRLIK_OLCU string 10, "
          "STOKGIRISMUHKODU string 24, STOKCIKISMUHKODU string 24, STOKIADEGIRISMUHKODU string 24, "
          "STOKIADECIKISMUHKODU string 24, ALISKALEMISKONTOSUMUHKODY string 24, "
          "ALISALTISKONTOSUMUHKODU string 24, SATISKALEMISKONTOSUMUHKODU string 24, "
          "SATISALTISKONTOSUMUHKODU string 24, SATILANMALMALIYETIMUHKODU string 24, MASRAFMUHKODU "
          "string 24, STOKTIPKODU string 3, STOKTIP_ADI string 30, BEDEN_DETAYLI string 5, "
          "BEDEN_KODU string 100, RENK_DETAYLI string 5, KALITEPUANI integer, EKODU string 100, "
          "RENK_KODU string 100"),
      query("STOKKOD", "stok", {"select *  from  stok"}, {}, true,
            "SIRA float required, ALAN float"),
      query(
          "MYSTOKACILISFIS", "stkfis", {"select *  from  stkfis"}, {}, true,
          "SIRKOD string 3, FISTUR float, FISNO float, FATNO float, FISTAR date, FIRKOD float, "
          "KDVTUT float, ISKTUT float, FISTUT float, GENTUT float, USER string 15, SATTIP string 6,"
          " VADETAR date, VGUN float, FAIZTUT float, OTV1 float, OTV1TOPLAM float, OTV2 float, "
          "OTV2TOPLAM float, OTV3 float, OTV3TOPLAM float, OTV4 float, OTV4TOPLAMI float, "
          "OTV1MATRAH float, OTV2MATRAH float, OTV3MATRAH float, OTV4MATRAH float, KDV1TOP float, "
          "KDV1 float, KDV2TOP float, KDV2 float, KDV3TOP float, KDV3 float, KDV4 float, KDV4TOP "
          "float, KDV5 float, KDV5TOP float, MASRAF1 float, MASRAF2 float, MASRAF3 float, "
          "SATICIKODU float, MUHKODU string 20, DEPOKODU float, GIRISDEPOKODU float, OZELKOD float,"
          " ISKORN float, GENISKTUT float, SERI string 4, ACIKLAMA string 240, NETFISTUT float, "
          "KDV1KDVSIZMATRAH float, KDV2KDVSIZMATRAH float, KDV3KDVSIZMATRAH float, KDV4KDVSIZMATRAH"
          " float, KDV5KDVSIZMATRAH float, POSZISYON float, TIP string 10, VASIMI float, KAPANDI "
          "string 2, ODM float, HESAPTURU float, MERKEZHESAP float, FIRMAGRUPKODU float, "
          "FIRMAALTGRUPKODU float, FIRMAALTGRUPKODU1 float, FIRMAALTGRUPKODU2 float, DOVIZTURU "
          "string 10, DOVIZTUTAR float, TLTEMP float, DOVTEMP float, DOVIZKUR float, FIRMAADI "
          "string 50, FIRMAADRESI string 100, VERGIDAIRESI string 25, VERGINUMARASI string 12, "
          "SEHIR string 20, FIRKODTEMP float, Alinan float, Kalan float, Kasiyer float, Kasiyeradi "
          "string 30, Bankakodu float, Bankaadi string 40, KASAKODU float, IRSTAR date, IRSNO "
          "float, TOPLAMKAR float, KARORANI float, ODMTURU string 20, SAAT time, OTVTOPLAMI float, "
          "Yaziile string 200, SATICIADI string 35, DEPOADI string 35, SIRKETADI string 40, "
          "CARIDENSORUMLU string 40, SATICIDOLASIMPLANI string 40, ODEMETIPI string 20, SOZLESMENO "
          "float, NAKIT float, KREDI float, IPTAL float"),
      query(
          "MYSTOKACILISDETAY", "stkdet", {"select *  from stkdet"}, {}, true,
          "SIRKOD string 3, FISTUR float, FISNO float, FATNO float, FISTAR date, FIRKOD float, "
          "BARKODU float, BARKODUTEMP float, MALKODU string 20, MALADI string 40, BIRIMI string 5, "
          "KDV float, MIKTAR float, FIYATI float, DOVIZFIYATI float, TUTAR float, KAYIT float, "
          "ACIKLAMA string 240, BMIKTAR float, FARK float, USER string 15, YAZI string 1, KDVTUT "
          "float, ISK1 float, ISK1TUTARI float, ISK2 float, ISK2TUTARI float, ISK3 float, "
          "ISK3TUTARI float, ISK4 float, ISK4TUTARI float, ISK5 float, ISK5TUTARI float, "
          "SATIRISKONTOSU float, TOPLAMISKONTOTUTARI float, TOPLAMSATIRTUTARI float, SATICIKODU "
          "float, DEPOKODU float, MUHKODU string 20, GIRISDEPOKODU float, OZELKODU float, SERI "
          "string 4, KDVSIZISKDUSTUTAR float, POZISYON float, STOKOZELKODU float, STOKGRUPKODU "
          "float, STOKGRUPKODU1 float, STOKGRUPKODU2 float, DOVIZTURU string 10, DOVIZKURU float, "
          "DOVIZTUTAR float, HESAPTURU float, MERKEZHESAP float, FIRMAGRUPKODU float, "
          "FIRMAALTGRUPKODU float, FIRMAALTGRUPKODU1 float, FIRMAALTGRUPKODU2 float, MIKTARTEMP "
          "float, MALKODUTEMP string 20, MALADITEMP string 40, TLTEMP float, DOVIZFIYATITEMP float,"
          " BIRIMMIKTARTEMP float, TIP string 10, Kasiyer float, Kasiyeradi string 30, Uretici "
          "float, IRSNO float, IRSTAR date, ALISFIYATI float, KAR float, KARORANI float, SANDIKKODU"
          " float, SANDIKADI string 40, PARCASAYIS float, DARALI float, MUSTKODU float, MUSTADI "
          "string 50, OTV float, OTVTOPLAMI float, ODMTURU string 20, SATICIADI string 35, DEPOADI "
          "string 35, SIRKETADI string 40, CARIDENSORUMLU string 40, FIRMAADI string 50, ODEMETIPI "
          "string 20, SOZLESMENO float, SATICIDOLASIMPLANI string 40, IPTAL float"),
      query(
          "KREDI", "kredistkdet", {"select *  from  kredistkdet"}, {}, true,
          "SIRKOD string 3, FISTUR float, FISNO float, MAKBUZNO float, SIRA float required, FISTAR "
          "date, FIRKOD float, FATNO float, FATSNO float, VADETAR date, ISARET string 3, DURUM "
          "string 20, SENETTUTARI float, FIRMAADI string 100, KAYIT float, USER string 15, ODENEN "
          "float, KALAN float, DOVIZTURU string 10, BANKAKODU float, TAHSILTARIHI string 20, "
          "ACIKLAMA string 255, DOVIZTUTAR float"),
      // Datasets that no handler opens; they keep the definition complete.
      query("MYCARIACILISFIS", "cariacilisana", {"select *  from  cariacilisana"}, {}, true, ""),
      query("MYCARIACILISDETAY", "cariacilisdetay", {"select *  from  cariacilisdetay"}, {}, true,
            ""),
      query("carihareket", "carihareket",
            {"select  *  from  carihareket", "where", "BELGENO=:FATNO  AND", "FIRKOD=:XFIRKOD"},
            {"FATNO", "XFIRKOD"}, true, "FIRKOD float, BELGENO float, FISNO float"),
      query("beyanfis", "beyanfis", {"select *  from beyanfis"}, {}, false,
            "FISNO float, FATNO float, FIRKOD float"),
      query("stok", "stok", {"select *  from  stok", "where", "KODU=:XKODU"}, {"XKODU"}, true,
            "KODU string 20"),
  };
  return defs;
}

}  // namespace korvel
