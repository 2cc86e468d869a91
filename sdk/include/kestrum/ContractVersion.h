// The version of the host contract these headers describe. A module records the version it was
// built against (the resource merger writes it into the module's resources), and the host
// refuses a module of another major version, or of a newer minor one than it implements.
// A minor version adds to the contract and changes nothing in it; a major one may change it.
#pragma once

#define KESTRUM_CONTRACT_MAJOR 1
#define KESTRUM_CONTRACT_MINOR 0

struct KestrumContractVersion {
  int majorVersion = 0;
  int minorVersion = 0;
};

// The version the module is being compiled against.
inline constexpr KestrumContractVersion kBuiltContractVersion{KESTRUM_CONTRACT_MAJOR,
                                                              KESTRUM_CONTRACT_MINOR};
