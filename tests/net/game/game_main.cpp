#include <gtest/gtest.h>

#include <QApplication>

// gloox's GnuTLS client never frees the credentials that its init() allocates.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:gnutls_certificate_allocate_credentials\n"
           "leak:libgnutls.so\n"
           "leak:libtasn1.so\n";
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
