// Factories of every catalogue row, one per variant; each family's source file defines its own.
#pragma once

#include "core/hasher.h"

namespace qln {

// md.cpp
HasherPtr make_ed2k();
HasherPtr make_md4();
HasherPtr make_md5();

// crc.cpp
HasherPtr make_crc32();
HasherPtr make_crc32b();
HasherPtr make_crc32c();
HasherPtr make_crc16();
HasherPtr make_crc16_ccitt();
HasherPtr make_crc64();
HasherPtr make_crc64_xz();

// adler32.cpp, fnv.cpp, murmur.cpp, xxhash.cpp, xxh3.cpp
HasherPtr make_adler32();
HasherPtr make_fnv1_32();
HasherPtr make_fnv1a_32();
HasherPtr make_fnv1_64();
HasherPtr make_fnv1a_64();
HasherPtr make_murmur3_32();
HasherPtr make_murmur3_128();
HasherPtr make_xxh32();
HasherPtr make_xxh64();
HasherPtr make_xxh3_64();
HasherPtr make_xxh3_128();

// ripemd.cpp / haval.cpp
HasherPtr make_haval_128_3();
HasherPtr make_haval_128_4();
HasherPtr make_haval_128_5();
HasherPtr make_haval_160_3();
HasherPtr make_haval_160_4();
HasherPtr make_haval_160_5();
HasherPtr make_haval_192_3();
HasherPtr make_haval_192_4();
HasherPtr make_haval_192_5();
HasherPtr make_haval_224_3();
HasherPtr make_haval_224_4();
HasherPtr make_haval_224_5();
HasherPtr make_haval_256_3();
HasherPtr make_haval_256_4();
HasherPtr make_haval_256_5();
HasherPtr make_ripemd_128();
HasherPtr make_ripemd_160();
HasherPtr make_ripemd_256();
HasherPtr make_ripemd_320();

// sha.cpp / sm3.cpp
HasherPtr make_sha1();
HasherPtr make_sha2_224();
HasherPtr make_sha2_256();
HasherPtr make_sha2_384();
HasherPtr make_sha2_512();
HasherPtr make_sha2_512_224();
HasherPtr make_sha2_512_256();
HasherPtr make_sm3();

// keccak.cpp
HasherPtr make_sha3_224();
HasherPtr make_sha3_256();
HasherPtr make_sha3_384();
HasherPtr make_sha3_512();
HasherPtr make_keccak_224();
HasherPtr make_keccak_256();
HasherPtr make_keccak_384();
HasherPtr make_keccak_512();
HasherPtr make_shake_128();
HasherPtr make_shake_256();

// blake2.cpp / blake3.cpp
HasherPtr make_blake2b_512();
HasherPtr make_blake2s_256();
HasherPtr make_blake3();

// tiger.cpp / snefru.cpp / whirlpool.cpp
HasherPtr make_snefru_128();
HasherPtr make_snefru_256();
HasherPtr make_tiger_128_3();
HasherPtr make_tiger_128_4();
HasherPtr make_tiger_160_3();
HasherPtr make_tiger_160_4();
HasherPtr make_tiger_192_3();
HasherPtr make_tiger_192_4();
HasherPtr make_whirlpool();

// gost.cpp / streebog.cpp
HasherPtr make_gost();
HasherPtr make_gost_crypto();
HasherPtr make_streebog_256();
HasherPtr make_streebog_512();

// salsa.cpp
HasherPtr make_salsa10();
HasherPtr make_salsa20();

}  // namespace qln
