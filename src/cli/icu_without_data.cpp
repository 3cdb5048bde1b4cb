// The ICU data package of the command-line program: an empty one.
//
// The program asks ICU only for case mapping and character properties, whose
// tables are built into ICU's common library; nothing it calls opens the data
// package. Linking the package would map some 30 MB of tables into every
// process for nothing, which under an address-space limit (ulimit -v) leaves
// the allocator too little room to start. ICU finds its package through the
// symbol below; an empty table of contents makes any lookup of data fail as
// it would with no package installed.
#include <unicode/utypes.h>

#include <cstdint>

namespace {

// The layout ICU expects of a data package: its header, the description of
// the data (a table of contents, "ToCP", format 1) and the number of entries.
struct EmptyDataPackage {
    std::uint16_t header_size;
    std::uint8_t magic[2];
    std::uint16_t info_size;
    std::uint16_t info_reserved;
    std::uint8_t big_endian;
    std::uint8_t charset_family;
    std::uint8_t char_size;
    std::uint8_t info_reserved_byte;
    std::uint8_t format[4];
    std::uint8_t format_version[4];
    std::uint8_t data_version[4];
    std::uint8_t padding[8];
    std::uint32_t count;
    std::uint32_t reserved;
    std::uint32_t first_entry[2];
};

}  // namespace

extern "C" const EmptyDataPackage U_ICUDATA_ENTRY_POINT = {
    .header_size = 32,
    .magic = {0xda, 0x27},
    .info_size = 20,
    .info_reserved = 0,
    .big_endian = U_IS_BIG_ENDIAN,
    .charset_family = U_CHARSET_FAMILY,
    .char_size = sizeof(UChar),
    .info_reserved_byte = 0,
    .format = {'T', 'o', 'C', 'P'},
    .format_version = {1, 0, 0, 0},
    .data_version = {0, 0, 0, 0},
    .padding = {},
    .count = 0,
    .reserved = 0,
    .first_entry = {0, 0},
};
