// Anchor of the resource library; the compiled resources register themselves.
