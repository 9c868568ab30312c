/*
 * Checks the run-time class records that the DECLARE and IMPLEMENT macros give to classes derived
 * from CObject. A record points to that of its base class, which is the chain IsKindOf follows.
 * CreateObject builds an object only where the macros provide for it.
 */
#include <afx.h>
#include <gtest/gtest.h>

namespace {

// Declared dynamic only, so it has a record but CreateObject returns null.
class Shape : public CObject {
  DECLARE_DYNAMIC(Shape)
};
IMPLEMENT_DYNAMIC(Shape, CObject)

class Square : public Shape {
  DECLARE_DYNCREATE(Square)

 public:
  int side = 4;
};
IMPLEMENT_DYNCREATE(Square, Shape)

class Image : public CObject {
  DECLARE_SERIAL(Image)
};
// The last argument is the schema number.
IMPLEMENT_SERIAL(Image, CObject, 0)

TEST(RuntimeClassTest, RecordsNameSizeSchemaAndBase) {
  const CRuntimeClass* c = RUNTIME_CLASS(Square);
  EXPECT_STREQ(c->m_lpszClassName, "Square");
  EXPECT_EQ(c->m_nObjectSize, (int)sizeof(Square));
  // The value for a class that is not declared serial.
  EXPECT_EQ(c->m_wSchema, 0xFFFFu);
  EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(Shape));
  EXPECT_EQ(RUNTIME_CLASS(Image)->m_wSchema, 0u);
  EXPECT_EQ(RUNTIME_CLASS(Shape)->m_pBaseClass, RUNTIME_CLASS(CObject));
}

TEST(RuntimeClassTest, IsKindOfFollowsTheBaseChain) {
  // CObject is the root of both chains, while Shape and Image are separate branches of it.
  struct Row {
    const CRuntimeClass* cls;
    bool square;
    bool image;
  } rows[] = {
      {RUNTIME_CLASS(Square), true, false},
      {RUNTIME_CLASS(Shape), true, false},
      {RUNTIME_CLASS(CObject), true, true},
      {RUNTIME_CLASS(Image), false, true},
  };
  Square square;
  Image image;
  for (const Row& r : rows) {
    EXPECT_EQ(square.IsKindOf(r.cls) != 0, r.square) << r.cls->m_lpszClassName;
    EXPECT_EQ(image.IsKindOf(r.cls) != 0, r.image) << r.cls->m_lpszClassName;
  }
}

TEST(RuntimeClassTest, CreatesObjectsOnlyWhereDeclared) {
  EXPECT_EQ(RUNTIME_CLASS(Shape)->CreateObject(), nullptr);
  CObject* o = RUNTIME_CLASS(Square)->CreateObject();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetRuntimeClass(), RUNTIME_CLASS(Square));
  EXPECT_EQ(static_cast<Square*>(o)->side, 4);
  // The caller owns the object; CObject's virtual destructor lets it be deleted through the base
  // pointer.
  delete o;
  CObject* i = RUNTIME_CLASS(Image)->CreateObject();
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->IsSerializable());
  delete i;
}

}  // namespace
