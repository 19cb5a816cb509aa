// The anchor of the test programs' shared precompiled headers
// (vantorel_test_headers in tests/CMakeLists.txt); it holds no code.
