#include "code_table.h"

namespace tolvane::broker {

// Drawn once from the system's random source; the server compiles this same file.
// Changing a row breaks every client and server built before the change.
const std::array<std::string_view, kCodeTableRows> kCodeTable = {{
    "aY\\ViG81c_>ZnNmPk]sz@DL-C(2' \"K3~}?IMx)Rh6wWQ=*gOT<0qFlt|fSX4p,ojUyue+B5.[v!H{Jr:d#A`/$E9;%7b&",
    "~MdD9Zn]'w<Rfj.keay_TB8h[Kr=,XxFA/l$>&S5C{40JV}c|HGQO!Lg;)b2t#E@ 1-6szU7YI:\"vW\\(+3mPuNiqp`%o?*",
    ",D[d2T&]:mO.$\\hR<y}Ht+Pis-ebk=z59\"6UA'LnqZJu)#YE7xKV%ra_ SFgGNMc1/3X;lfQoC>!0WIw*B8~(@|v`j?{p4",
    "3\"\\ SR6ZgPca?{hU4'p:~o@F2AG(wIv*nW);7qd|$>lLM1T!mDVEkrO%f8}jC[H&Y]`+sezB5/i=y.Xb,#N-x_tK9<uQJ0",
    "s[vp2VnKIf.w4r<@W=h5`Q\"qm7>o*B,!(1k_3;t0%'+zJ|LxalY]ZXiRF$#\\uMNP)b8-Od:gyjSHU6cD ?G}/eCAE&~{9T",
    ")[AOD]XSbK3JsL~Wy`:R@%QhCT=B.Zj*|#Y0gxU/n,F-ov}9w\";8!u4VecGt_5i{2>Pz(\\Hl7q$Ida&p6M<f1+kNr?mE '",
    "FWKqGX|-?j*bA=P'J}mwurh%t8\"+4{VEYf2OH9~Z6/3x50p\\ >T[_()!Ig]o:7$Mvac1@nLiD`d;BsQel&,NS<#U.ykzRC",
    "FM-=eUa`1 }~$s;_Zig[X7xnT>!#)QWkv]:*d&PIBtp/.ch8N{GD%VqySH'<5l0u46@,|K\"ojC+bYrwfO\\3LEz(9?ARmJ2",
    "gFkJP\"l#T2[ z)>t`wNGY<Vi9/*p7{1W(aUSb+ys8$K0@qDhQfZ&o4%_mcA|'MILExrvd!O6-u=?~\\RCn]:HB.j,Xe}3;5",
    "#5']Fic(GK-9TAM*~&)+eq >4EgRw.z$IH;v`|u/3l?=@<Q%x0U:fk_poSmJ2WZL}X!dY,BtD\"7VanbrPs81O6hNyj\\C{[",
    "2&l$X4T;D6'9:BjLHM)<bKr75f,sGpvY3m]S+~ AUk}e(\"oO!qVF0{h>Ct/1-zPu|#cI\\ZRgNax[ni=.@8W_*wQ%JyEd`?",
    "ZiH *c(-X>EB0xOk&Pu`D'A@|/{Qd\"G?lv)J_qWM;}4jN[Sf,9]1gV3z=\\o#rsmeC.ap~8T+t:w<!UL57IbFY$R62hyn%K",
    "CgE<ri_#@fm]v&dZcG$JVh.w3XKBlUtq/O>\"eN=L )D7:?!8p\\-01uz46(2`{,|Yb+S5%nRTI}Q;jH9M'ys[*WFak~PAxo",
    "F+.!eQS)BY6qI?~>[2H-O0r{Axu:b,&|X4w}potL%mV]TGg3\"yNR5kM/`1zP#CKcWd'$<UZ*(E=9a_87nj@lfDi vs;\\hJ",
    "2R)9Sy/tWwqx?\\k-cF=`6eTIrZGK.AdEa&7|mMN,@*H~fi{+;3j$z_4P#lQu1BLsgnD <'}pb58]%vXO(Y[0V!>\"JUoh:C",
    "ko6 ',1\\[3=rZ]&{eU27Xh9nYBbKNt>v:lq/x0IV5f~Wz*H8isj._Qp-|;LE?(TJdm+c}\"wDy$PRgMCG4`a%SAO)u<@#F!",
    "Bx]igkc`n_w93W&e8L=CG:m0s\"S!;I>O7J~ N.l}aTX$H%MtDYjdZUu'oQ?E56|-(#4h[fy1PzV{r<R@b+\\/ApF,q2*vK)",
    "<;\"/X8~>mEpQ-N{[cJzB|'=Is9xilVv\\+r!1]&2b4ZMq,Ff }:#@wkDtdGngHW%A_U0Cah5?6(e73*jY`LoRuT.K)$OSPy",
    "itLKmu/=fNQP{W;[h,pB\\2D>4z$l_IUj`.&CcG*MeT)\"sn:-bH|8<Y!o}6'yR(E7w0qk1XxA%+O@#d3 S9a~JV?5F]Zgrv",
    "5?SJ}6.+~XCe/4pw<7T;h|W*cZiu1 {3`2$z[9IK=@V8j,]Y_RUG&v\\gdqftkmHB->l'NE#%Db:0ran(xyA)sPOF!o\"QLM",
}};

} // namespace tolvane::broker
