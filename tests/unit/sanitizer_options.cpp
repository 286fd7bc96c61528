// Under AddressSanitizer, an allocation too large to make throws std::bad_alloc as it does in
// the plain build, instead of stopping the tests: a connection that asks for more than the
// machine has must still end only that connection. Unused without the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
