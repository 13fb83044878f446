#pragma once

// Buttons that look like push buttons but mean something else (the login dialog's sign-in modes, which choose
// one of three) read to a screen reader as what they mean. A button names its role in the dynamic property
// "accessibleRole" (a QAccessible::Role key, e.g. "RadioButton"), set in its form.
namespace AccessibleRole {

// Installs the accessibility factory that reads the property; once per process is enough, and it must come
// before the buttons are first read.
void install();

} // namespace AccessibleRole
