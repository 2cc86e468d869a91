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
  return message != nullptr ? message : "unknown error";
}

}  // namespace

bool ReadResourceSection(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  if (elf_version(EV_CURRENT) == EV_NONE) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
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
  if (elf_getshdrstrndx(elf.get(), &names_index) != 0) {
    error = path + ": not an ELF file: " + ElfMessage();
    return false;
  }
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr) break;
    const char* name = elf_strptr(elf.get(), names_index, header.sh_name);
    if (name == nullptr || std::strcmp(name, kResourceSectionName) != 0) continue;
    if (header.sh_offset > file_size || header.sh_size > file_size - header.sh_offset) {
      error = path + ": not an ELF file: truncated, " + kResourceSectionName +
              " lies past the end of the file";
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
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    error = prefix + "not a regular file";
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
  return true;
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
  return ParseResourceJson(path, bytes, out, error.message);
}

}  // namespace kestrum::host
