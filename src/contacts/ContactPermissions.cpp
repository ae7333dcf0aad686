/*
 * Decides, from two role numbers and two constant tables, whether calling and chatting are
 * offered. decide() turns away the viewer's own entry first and then looks up both tables; calling
 * also needs a non-empty number.
 */
#include "contacts/ContactPermissions.h"

namespace {

// The row is the viewer and the column the person, and the order matters: kCall[3][0] is true
// while kCall[0][3] is false.
constexpr bool kCall[5][5] = {
    {false, true, false, false, false},
    {true, true, true, true, true},
    {false, true, false, false, false},
    {true, true, false, true, true},
    {true, true, false, true, true},
};

constexpr bool kChat[5][5] = {
    {false, true, false, false, false},
    {true, true, false, true, true},
    {false, false, false, false, false},
    {false, true, false, true, true},
    {false, true, false, true, true},
};

// Tested before the indexing in both lookups, so a role such as -1 gives false and not a read
// outside the array.
bool inTable(int32_t role) { return role >= 0 && role <= 4; }

}  // namespace

bool ContactPermissions::callTable(int32_t viewerRole, int32_t personRole) {
  return inTable(viewerRole) && inTable(personRole) && kCall[viewerRole][personRole];
}

bool ContactPermissions::chatTable(int32_t viewerRole, int32_t personRole) {
  return inTable(viewerRole) && inTable(personRole) && kChat[viewerRole][personRole];
}

ContactPermissions ContactPermissions::decide(int64_t viewerUserId, int32_t viewerRole, const QKLPerson& person) {
  ContactPermissions permissions;
  if (person.userId() == viewerUserId) return permissions;
  const bool hasNumber = person.tel() && !person.tel()->empty();
  permissions.call = callTable(viewerRole, person.role()) && hasNumber;
  permissions.chat = chatTable(viewerRole, person.role());
  return permissions;
}
