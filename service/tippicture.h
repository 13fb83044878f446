#pragma once

// The service's three pictures shown under the title strip's buttons, in the buttons' order.
enum class TipPicture { ServiceQr, WeChat, AppQr };
