#ifndef QKL_CONTACTS_CONTACTROWS_H_
#define QKL_CONTACTS_CONTACTROWS_H_

#include <optional>
#include <string>
#include <vector>

// What the contact screens' rows show, without the widgets.

// The dial link of a telephone number: "telprompt://" and the number's digits, with its leading
// "+" if it has one; none when the number has no digit. Nothing else of the text (spaces, dashes,
// another scheme's characters) reaches the link.
std::optional<std::string> telpromptLink(const std::optional<std::string>& tel);

// The photos of an album row of `slots` image views: with n photos, n <= slots, the last n views
// show them in order and the first ones stay empty; with more, the first `slots` photos fill every
// view.
std::vector<std::optional<std::string>> albumSlots(const std::vector<std::string>& photos, size_t slots);

#endif  // QKL_CONTACTS_CONTACTROWS_H_
