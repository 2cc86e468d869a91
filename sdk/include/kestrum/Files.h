// Files, file choice, file types, progress and streams.
#pragma once

#include <kestrum/QdString.h>
#include <kestrum/QdUnknown.h>

#include <string>
#include <vector>

// A file of the operating system, by its path (UTF-8).
struct SysFile {
  std::string path;
  friend bool operator==(const SysFile& a, const SysFile& b) { return a.path == b.path; }
};

// A file, named by its path. Entirely inline: a module may hold one before it talks to the host.
class KsFile {
 public:
  KsFile() = default;
  explicit KsFile(const SysFile& file) : path(file.path) {}
  explicit KsFile(std::string filePath) : path(std::move(filePath)) {}

  // Sets the file from a UTF-16 path, as the operating system reports module paths. A byte of
  // the path that is not UTF-8 comes as the lone surrogate U+DC80 to U+DCFF and is that byte
  // again here, so that the path names the same file.
  void SetTString(const std::u16string& text) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xDC80 && c < 0xDD00) {
        path += static_cast<char>(c - 0xDC00);
        continue;
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;  // no other lone surrogate stands for anything a path holds
      }
      AppendUTF8(c);
    }
  }
  const std::string& GetPath() const { return path; }
  SysFile GetSysFile() const { return SysFile{path}; }
  bool IsEmpty() const { return path.empty(); }
  std::string GetFileName() const {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  friend bool operator==(const KsFile& a, const KsFile& b) { return a.path == b.path; }

 private:
  void AppendUTF8(char32_t c) {
    if (c < 0x80) {
      path += static_cast<char>(c);
    } else if (c < 0x800) {
      path += static_cast<char>(0xC0 | (c >> 6));
      path += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      path += static_cast<char>(0xE0 | (c >> 12));
      path += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      path += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      path += static_cast<char>(0xF0 | (c >> 18));
      path += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      path += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      path += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string path;
};

class KESTRUM_API SysFileList {
 public:
  int32 Length() const { return static_cast<int32>(files.size()); }
  // Null beyond the end.
  const SysFile* GetNthFile(int32 index) const {
    return index >= 0 && index < Length() ? &files[static_cast<std::size_t>(index)] : nullptr;
  }
  void Append(const SysFile& file) { files.push_back(file); }
  void Clear() { files.clear(); }

 private:
  std::vector<SysFile> files;
};

class KESTRUM_API WFileUtility {
 public:
  explicit WFileUtility(const SysFile& sysFile) : file(sysFile) {}
  const SysFile& GetSysFile() const { return file; }
  bool16 Exists() const;

 private:
  SysFile file;
};

// The host's file types: 257 documents, 258 templates.
constexpr uint32 kDocumentFileTypeID = 257;
constexpr uint32 kTemplateFileTypeID = 258;

class KESTRUM_API FileTypeRegistry {
 public:
  // Appends the extensions of the file type (without the dot); clears extensions first when
  // clearFirst is set.
  static void GetAllFileExtension(uint32 fileTypeID, std::vector<QdString>& extensions,
                                  bool16 clearFirst);
};

// The file chooser (boss kOpenFileDialogBoss).
constexpr ClassID kOpenFileDialogBoss = 3611;

class KESTRUM_API IOpenFileDialog : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 3603;
  // Files of this extension are offered under the family name.
  virtual void AddFilter(const QdString& family, const QdString& extension) = 0;
  // Asks the user; fills files and answers non-zero when a file was chosen.
  virtual bool16 DoDialog(IQdUnknown* parent, SysFileList* files, bool16 allowMultiple,
                          const QdString* title, void* options) = 0;
};

class IProgressControlData;

// Progress of a long piece of work in a number of tasks.
class KESTRUM_API TaskProgressBar {
 public:
  TaskProgressBar(const QdString& title, int32 taskCount, unsigned char allowCancel,
                  unsigned char showAtOnce, IProgressControlData* data, uint32 flags);
  ~TaskProgressBar();
  TaskProgressBar(const TaskProgressBar&) = delete;
  TaskProgressBar& operator=(const TaskProgressBar&) = delete;
  void DoTask(const QdString& taskName, int32 taskCount = 1);

 private:
  struct Private;
  Private* d;
};

// Progress over a range of steps.
class KESTRUM_API RangeProgressBar {
 public:
  using Callback = void (*)(int32 position, void* data);
  RangeProgressBar(const QdString& title, int32 minimum, int32 maximum, unsigned char allowCancel,
                   unsigned char showAtOnce, IProgressControlData* data, uint32 flags,
                   Callback callback = nullptr);
  ~RangeProgressBar();
  RangeProgressBar(const RangeProgressBar&) = delete;
  RangeProgressBar& operator=(const RangeProgressBar&) = delete;
  void SetPosition(int32 position);
  int32 GetPosition() const;
  int32 GetMinimum() const;
  int32 GetMaximum() const;
  void SetTaskText(const QdString& text);

 private:
  struct Private;
  Private* d;
};

// A stream a view's persisted state is read from and written to.
class KESTRUM_API IQdStream {
 public:
  virtual bool16 IsReading() const = 0;
  virtual bool16 IsWriting() const = 0;
  virtual void XferInt32(int32& value) = 0;
  virtual void XferBool(bool16& value) = 0;
  virtual void XferReal(QdReal& value) = 0;

 protected:
  virtual ~IQdStream();
};
