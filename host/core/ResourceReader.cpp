#include "core/ResourceReader.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/JsonText.h"

namespace kestrum::host {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd; }

 private:
  int fd;
};

class ElfHandle {
 public:
  explicit ElfHandle(Elf* opened) : elf(opened) {}
  ~ElfHandle() {
    if (elf != nullptr) elf_end(elf);
  }
  ElfHandle(const ElfHandle&) = delete;
  ElfHandle& operator=(const ElfHandle&) = delete;
  Elf* get() const { return elf; }

 private:
  Elf* elf;
};

std::string ElfMessage() {
  const char* message = elf_errmsg(-1);
  // libelf says "no error" when it gave up on a table it could not make sense of.
  if (message == nullptr || elf_errno() == 0 || !std::strcmp(message, "no error"))
    return "the section table is damaged";
  return message;
}

// What a path is when it is not a plain file; such a file is never opened, as a pipe or a
// device would block the open or the read.
const char* NotAFile(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "not a regular file: a folder";
  if (S_ISFIFO(status.st_mode)) return "not a regular file: a pipe";
  if (S_ISSOCK(status.st_mode)) return "not a regular file: a socket";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "not a regular file: a device";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  return nullptr;
}

// A plain file opened for reading without ever blocking; -1 with error set otherwise.
int OpenPlainFile(const std::string& path, const std::string& prefix, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return -1;
  }
  if (const char* what = NotAFile(status)) {
    error = prefix + what;
    return -1;
  }
  // Checked again on the open file: the path may have been swapped in between.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &status) != 0 || NotAFile(status)) {
    error = prefix + (NotAFile(status) ? NotAFile(status) : std::strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

// The machine this host runs on, as ELF names it; 0 where the build does not know.
constexpr uint16_t kHostMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    0;
#endif

std::string MachineName(uint16_t machine) {
  switch (machine) {
    case EM_X86_64:
      return "x86-64";
    case EM_AARCH64:
      return "AArch64";
    case EM_386:
      return "x86 (32-bit)";
    case EM_ARM:
      return "ARM (32-bit)";
    case EM_RISCV:
      return "RISC-V";
    case EM_PPC64:
      return "PowerPC 64";
    case EM_PPC:
      return "PowerPC";
    case EM_S390:
      return "S/390";
    case EM_MIPS:
      return "MIPS";
    case EM_SPARCV9:
      return "SPARC V9";
    case EM_LOONGARCH:
      return "LoongArch";
    default:
      return "machine " + std::to_string(machine);
  }
}

// Why a module built for another kind of machine cannot load here; empty when it can.
std::string ForeignMachine(Elf* elf, const GElf_Ehdr& header) {
  const char* ident = elf_getident(elf, nullptr);
  constexpr int kHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  const int hostData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident != nullptr && ident[EI_CLASS] != kHostClass)
    return std::string("built as a ") + (ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") +
           "-bit module; this host runs " + (kHostClass == ELFCLASS64 ? "64" : "32") +
           "-bit modules";
  if (ident != nullptr && ident[EI_DATA] != hostData)
    return std::string("built for ") + (ident[EI_DATA] == ELFDATA2MSB ? "big" : "little") +
           "-endian machines; this host runs " + (hostData == ELFDATA2LSB ? "little" : "big") +
           "-endian";
  // Read in the file's own byte order, so meaningful only once that order is the host's.
  if (kHostMachine != 0 && header.e_machine != kHostMachine)
    return "built for " + MachineName(header.e_machine) + "; this host runs " +
           MachineName(kHostMachine);
  return {};
}

}  // namespace

bool ReadResourceSection(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  if (elf_version(EV_CURRENT) == EV_NONE) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  FileDescriptor fd(OpenPlainFile(path, path + ": not an ELF file: ", error));
  if (fd.get() < 0) return false;
  elf_errno();  // Start from a clean error, so the check after the scan means this file.
  ElfHandle elf(elf_begin(fd.get(), ELF_C_READ, nullptr));
  if (elf.get() == nullptr) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  if (elf_kind(elf.get()) != ELF_K_ELF) {
    error = path + ": not an ELF file: unrecognised file format";
    return false;
  }
  // libelf quietly reports no sections when their table lies past the end of a truncated file.
  struct stat status {};
  GElf_Ehdr file_header;
  if (fstat(fd.get(), &status) != 0 || gelf_getehdr(elf.get(), &file_header) == nullptr) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  const auto file_size = static_cast<uint64_t>(status.st_size);
  const uint64_t table_end =
      file_header.e_shoff + uint64_t{file_header.e_shnum} * file_header.e_shentsize;
  if (file_header.e_shoff != 0 && (file_header.e_shoff >= file_size || table_end > file_size)) {
    error = path + ": not an ELF file: truncated, section headers lie past the end of the file";
    return false;
  }
  size_t names_index = 0;
  size_t sections = 0;
  if (elf_getshdrstrndx(elf.get(), &names_index) != 0 ||
      elf_getshdrnum(elf.get(), &sections) != 0) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  if (sections != 0 && names_index >= sections) {
    error = path + ": not an ELF file: the section table is damaged: its names are in section " +
            std::to_string(names_index) + " of " + std::to_string(sections);
    return false;
  }
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr) break;
    const char* name = elf_strptr(elf.get(), names_index, header.sh_name);
    if (name == nullptr) {
      error = path + ": not an ELF file: the section table is damaged: section " +
              std::to_string(elf_ndxscn(section)) + " has no readable name";
      return false;
    }
    if (std::strcmp(name, kResourceSectionName) != 0) continue;
    if (header.sh_offset > file_size || header.sh_size > file_size - header.sh_offset) {
      error = path + ": not an ELF file: truncated, " + kResourceSectionName +
              " lies past the end of the file";
      return false;
    }
    // Refused before a byte of it is read.
    if (header.sh_size > kMaxResourceBytes) {
      error = path + ": bad resources: the section " + kResourceSectionName + " holds " +
              std::to_string(header.sh_size) + " bytes, more than the " +
              std::to_string(kMaxResourceBytes) + " a module's resources may hold";
      return false;
    }
    Elf_Data* data = elf_rawdata(section, nullptr);
    if (data == nullptr) break;
    if (data->d_buf != nullptr) bytes.assign(static_cast<const char*>(data->d_buf), data->d_size);
    return true;
  }
  // A truncated file ends the scan early and would otherwise read as "no section".
  if (elf_errno() != 0) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  error = path + ": no resource section " + kResourceSectionName;
  return false;
}

bool CheckModuleFile(const std::string& path, std::string& error) {
  const std::string prefix = path + ": not a loadable module: ";
  if (elf_version(EV_CURRENT) == EV_NONE) {
    error = prefix + ElfMessage();
    return false;
  }
  FileDescriptor fd(OpenPlainFile(path, prefix, error));
  if (fd.get() < 0) return false;
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  elf_errno();
  ElfHandle elf(elf_begin(fd.get(), ELF_C_READ, nullptr));
  if (elf.get() == nullptr || elf_kind(elf.get()) != ELF_K_ELF) {
    error = prefix + "not an ELF file";
    return false;
  }
  GElf_Ehdr header;
  if (gelf_getehdr(elf.get(), &header) == nullptr) {
    error = prefix + "truncated, the ELF header is incomplete";
    return false;
  }
  if (std::string foreign = ForeignMachine(elf.get(), header); !foreign.empty()) {
    error = prefix + foreign;
    return false;
  }
  if (header.e_type != ET_DYN) {
    error = prefix + "not a shared object";
    return false;
  }
  const auto size = static_cast<uint64_t>(status.st_size);
  auto inside = [size](uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
  };
  if (!inside(header.e_phoff, uint64_t{header.e_phnum} * header.e_phentsize) ||
      (header.e_shoff != 0 &&
       !inside(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize))) {
    error = prefix + "truncated, its headers lie past the end of the file";
    return false;
  }
  size_t segments = 0;
  if (elf_getphdrnum(elf.get(), &segments) != 0 || segments == 0) {
    error = prefix + "no program segments";
    return false;
  }
  for (size_t i = 0; i < segments; ++i) {
    GElf_Phdr segment;
    if (gelf_getphdr(elf.get(), static_cast<int>(i), &segment) == nullptr) {
      error = prefix + ElfMessage();
      return false;
    }
    if (!inside(segment.p_offset, segment.p_filesz)) {
      error = prefix + "truncated, segment " + std::to_string(i) + " lies past the end of the file";
      return false;
    }
  }
  // Sections the resources are read from must lie in the file too; libelf would only say
  // "no error" of them later.
  size_t sectionCount = 0, namesIndex = 0;
  if (elf_getshdrnum(elf.get(), &sectionCount) != 0 ||
      elf_getshdrstrndx(elf.get(), &namesIndex) != 0) {
    error = prefix + ElfMessage();
    return false;
  }
  if (sectionCount != 0 && namesIndex >= sectionCount) {
    error = prefix + "the section table is damaged: its names are in section " +
            std::to_string(namesIndex) + " of " + std::to_string(sectionCount);
    return false;
  }
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr shdr;
    if (gelf_getshdr(section, &shdr) == nullptr) {
      error = prefix + ElfMessage();
      return false;
    }
    if (shdr.sh_type != SHT_NOBITS && !inside(shdr.sh_offset, shdr.sh_size)) {
      error = prefix + "the section table is damaged: section " +
              std::to_string(elf_ndxscn(section)) + " lies past the end of the file";
      return false;
    }
  }
  return true;
}

namespace {

// The library's event parser, counting: string values, and the widgets of each view (the view
// itself and every object of a "children" array inside it). It stops at the first limit passed.
// Of each open array or object it keeps only what its key says of it, however long the key.
class LimitCounter {
 public:
  using json = nlohmann::json;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t value) {
    if (AtViewId()) viewName = "view " + std::to_string(value);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (AtViewId()) viewName = "view " + std::to_string(value);
    return true;
  }
  bool number_float(json::number_float_t, const json::string_t& text) {
    if (AtViewId()) viewName = "view " + text;
    return true;
  }
  bool binary(json::binary_t&) { return true; }
  bool string(json::string_t& value) {
    if (++strings > kMaxResourceStrings) {
      fault = "more than " + std::to_string(kMaxResourceStrings) +
              " strings, the most a module's resources may hold";
      return false;
    }
    if (AtViewId()) viewName = "view " + value;
    return true;
  }
  bool key(json::string_t& name) {
    open.back().key = name == "views"      ? Key::kViews
                      : name == "children" ? Key::kChildren
                      : name == "id"       ? Key::kId
                                           : Key::kOther;
    return true;
  }
  bool start_object(std::size_t) {
    // An element of the top-level "views", or of a "children" array within one.
    if (open.size() == 2 && open[0].key == Key::kViews && !open[1].object) {
      widgets = 0;
      inView = true;
      viewName = "the view at index " + std::to_string(views++);
    }
    if (inView &&
        (open.size() == 2 || (!open.back().object && open.back().key == Key::kChildren)) &&
        ++widgets > kMaxWidgetsPerView) {
      fault = viewName + " holds more than " + std::to_string(kMaxWidgetsPerView) +
              " widgets, the most a view may hold";
      return false;
    }
    open.push_back({true, Key::kOther});
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) {
    // An array keeps the key it is the value of, so that its elements know where they are.
    open.push_back({false, open.empty() ? Key::kOther : open.back().key});
    return true;
  }
  bool end_array() { return Close(); }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;  // the parse that follows says what and where
  }

  std::string fault;

 private:
  enum class Key : unsigned char { kOther, kViews, kChildren, kId };
  struct Open {
    bool object;
    Key key;
  };
  // The "id" member of a view itself, which names it in the message.
  bool AtViewId() const { return inView && open.size() == 3 && open.back().key == Key::kId; }
  bool Close() {
    open.pop_back();
    if (open.size() == 2 && open[0].key == Key::kViews) inView = false;
    return true;
  }

  std::vector<Open> open;
  std::size_t strings = 0, widgets = 0, views = 0;
  bool inView = false;
  std::string viewName;
};

}  // namespace

std::string CheckResourceLimits(const std::string& path, const std::string& bytes) {
  if (bytes.size() > kMaxResourceBytes)
    return path + ": bad resources: " + std::to_string(bytes.size()) + " bytes, more than the " +
           std::to_string(kMaxResourceBytes) + " a module's resources may hold";
  LimitCounter counter;
  nlohmann::json::sax_parse(bytes, &counter, nlohmann::json::input_format_t::json, false);
  return counter.fault.empty() ? std::string() : path + ": bad resources: " + counter.fault;
}

bool ParseResourceJson(const std::string& path, const std::string& bytes, nlohmann::json& out,
                       std::string& error) {
  // Widget trees are walked recursively: their depth is bounded where they are read.
  ParsedJson parsed = ParseJsonText(bytes);
  if (parsed) {
    out = std::move(parsed.Value());
    return true;
  }
  const JsonTextFault& fault = parsed.Fault();
  error = path + ":" + std::to_string(fault.line) + ":" + std::to_string(fault.column) +
          ": malformed resources: " + fault.message;
  return false;
}

bool LoadResources(const std::string& path, nlohmann::json& out, ResourceError& error) {
  std::string bytes;
  error.file = path;
  if (!ReadResourceSection(path, bytes, error.message)) return false;
  error.message = CheckResourceLimits(path, bytes);
  if (!error.message.empty()) return false;
  return ParseResourceJson(path, bytes, out, error.message);
}

}  // namespace kestrum::host
