// The object model: interfaces, the implementation parts of a boss, and the holder that
// releases what was queried.
#pragma once

#include <kestrum/KestrumTypes.h>

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

// Every interface derives from IQdUnknown. QueryInterface reaches every interface of the boss,
// AddRef'd, or gives null for what the boss lacks.
//
// The destructor is not virtual here: an object is destroyed through its IQdImplementation, and
// an interface that has a virtual destructor declares it where its own slots put it.
class KESTRUM_API IQdUnknown {
 public:
  virtual IQdUnknown* QueryInterface(QdIID iid) const = 0;
  virtual void AddRef() const = 0;
  virtual void Release() const = 0;

 protected:
  ~IQdUnknown() = default;
};

// The host's allocator: every implementation object lives in its memory, so that tests can make
// a creation fail. Null when the allocation fails.
KESTRUM_API void* QdAllocate(std::size_t size) noexcept;
KESTRUM_API void QdFree(void* memory) noexcept;

// One implementation object of a boss, as made by a registration's create function. The boss
// owns it and destroys it through the registration's destroy function.
//
// Its one virtual operation is the destructor. An implementation class derives from its
// interfaces first, so that the first one lays out the class's slots: another virtual here
// would take a slot in between.
class KESTRUM_API IQdImplementation {
 public:
  virtual ~IQdImplementation();

  // The interface this object serves under iid, not AddRef'd; an object serving one interface
  // answers it for whatever IID the boss lists it under.
  IQdUnknown* InterfaceFor(QdIID iid) { return interfaceFor(this, iid); }

  // Implementation objects are made and freed with the host's allocator only.
  static void* operator new(std::size_t size) noexcept { return QdAllocate(size); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* memory) noexcept { QdFree(memory); }
  static void operator delete(void*, void*) noexcept {}

 protected:
  using InterfaceForProc = IQdUnknown* (*)(IQdImplementation* self, QdIID iid);
  explicit IQdImplementation(InterfaceForProc serve) : interfaceFor(serve) {}

 private:
  InterfaceForProc interfaceFor;
};

// Releases the boss through one of its implementation objects, so that the host's ledger can
// name the interface of a release too many.
KESTRUM_API void QdReleaseThrough(const IQdUnknown* boss, const IQdImplementation* part) noexcept;

// Serves the given interfaces on a boss and shares the boss's reference count.
template <class... Interfaces>
class CQdUnknown : public Interfaces..., public IQdImplementation {
  static_assert(sizeof...(Interfaces) > 0, "name at least one interface");
  static_assert((std::is_base_of_v<IQdUnknown, Interfaces> && ...),
                "every interface must derive from IQdUnknown");

 public:
  explicit CQdUnknown(IQdUnknown* boss) : IQdImplementation(&Serve), ownerBoss(boss) {}
  CQdUnknown(const CQdUnknown&) = delete;
  CQdUnknown& operator=(const CQdUnknown&) = delete;

  IQdUnknown* QueryInterface(QdIID iid) const override { return ownerBoss->QueryInterface(iid); }
  void AddRef() const override { ownerBoss->AddRef(); }
  void Release() const override { QdReleaseThrough(ownerBoss, this); }

 protected:
  // The boss this object is part of, not AddRef'd.
  IQdUnknown* GetBoss() const { return ownerBoss; }

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

  static IQdUnknown* Serve(IQdImplementation* self, QdIID iid) {
    auto* object = static_cast<CQdUnknown*>(self);
    IQdUnknown* found = nullptr;
    ((found == nullptr && Interfaces::kDefaultIID == iid
          ? (found = static_cast<IQdUnknown*>(static_cast<Interfaces*>(object)))
          : found),
     ...);
    return found ? found : static_cast<IQdUnknown*>(static_cast<First*>(object));
  }

  // Not named boss, so that the constructors of implementations can take `boss` unshadowed.
  IQdUnknown* ownerBoss;
};

// Holds one reference to an interface and releases it on every path. Ownership is named at the
// call site: Query() asks an object, Adopt() takes a pointer already AddRef'd, Wrap() adds one.
template <class I>
class QdRef {
 public:
  QdRef() = default;
  QdRef(std::nullptr_t) {}
  QdRef(const QdRef& other) : ptr(other.ptr) {
    if (ptr) ptr->AddRef();
  }
  QdRef(QdRef&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, I*>>>
  QdRef(QdRef<U>&& other) noexcept : ptr(other.release()) {}
  ~QdRef() {
    if (ptr) ptr->Release();
  }
  QdRef& operator=(QdRef other) noexcept {
    std::swap(ptr, other.ptr);
    return *this;
  }

  // An implicit constructor from a raw pointer would hide whether a reference is taken.
  template <class U>
  QdRef(U*) = delete;

  static QdRef Adopt(I* alreadyAddRefed) {
    QdRef ref;
    ref.ptr = alreadyAddRefed;
    return ref;
  }
  static QdRef Wrap(I* notAddRefed) {
    if (notAddRefed) notAddRefed->AddRef();
    return Adopt(notAddRefed);
  }
  static QdRef AdoptUnknown(IQdUnknown* alreadyAddRefed) {
    return Adopt(static_cast<I*>(alreadyAddRefed));
  }
  static QdRef Query(const IQdUnknown* from, QdIID iid = I::kDefaultIID) {
    return from ? AdoptUnknown(from->QueryInterface(iid)) : QdRef();
  }

  I* get() const { return ptr; }
  I* operator->() const { return ptr; }
  I& operator*() const { return *ptr; }
  explicit operator bool() const { return ptr != nullptr; }
  [[nodiscard]] I* release() { return std::exchange(ptr, nullptr); }
  void reset() { QdRef().swap(*this); }
  void swap(QdRef& other) noexcept { std::swap(ptr, other.ptr); }

  friend bool operator==(const QdRef& a, const QdRef& b) { return a.ptr == b.ptr; }
  friend bool operator==(const QdRef& a, std::nullptr_t) { return a.ptr == nullptr; }

 private:
  I* ptr = nullptr;
};

// Adopt(p): holds a pointer already AddRef'd, as a holder of p's own type.
template <class I>
QdRef<I> Adopt(I* alreadyAddRefed) {
  return QdRef<I>::Adopt(alreadyAddRefed);
}

// Query<IFoo>(object): the IFoo of object's boss, or an empty holder.
template <class I>
QdRef<I> Query(const IQdUnknown* from, QdIID iid = I::kDefaultIID) {
  return QdRef<I>::Query(from, iid);
}
template <class I, class U>
QdRef<I> Query(const QdRef<U>& from, QdIID iid = I::kDefaultIID) {
  return QdRef<I>::Query(from.get(), iid);
}

// Registration functions of an implementation class.
using ImplementationCreateProc = IQdImplementation* (*)(IQdUnknown* boss);
using ImplementationDestroyProc = void (*)(IQdImplementation* object);
using ImplementationSizeProc = uint32 (*)();
class IQdStream;
using ImplementationReadWriteProc = void (*)(IQdImplementation* object, IQdStream* stream,
                                             ImplementationID id);
using ImplementationReservedProc = void (*)();

// The create, destroy and size functions of an implementation class T built on a boss.
template <class T>
IQdImplementation* CreateImplementation(IQdUnknown* boss) {
  void* memory = QdAllocate(sizeof(T));
  if (!memory) return nullptr;
  return new (memory) T(boss);
}
template <class T>
void DestroyImplementation(IQdImplementation* object) {
  delete object;  // the virtual deleting destructor frees with the host's allocator
}
template <class T>
uint32 ImplementationSize() {
  return static_cast<uint32>(sizeof(T));
}
