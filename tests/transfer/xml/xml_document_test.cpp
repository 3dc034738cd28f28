#include "transfer/xml/xml_document.h"

#include <gtest/gtest.h>

TEST(XmlDocument, PlainIdentifiers)
{
    EXPECT_TRUE(Is_Plain_Identifier("ZU_ORDERS"));
    EXPECT_FALSE(Is_Plain_Identifier("X;DROP"));
    EXPECT_FALSE(Is_Plain_Identifier("1A"));
}
