#!/usr/bin/env bash
# Writes, from study.ped and study.map in the current directory, the same study as PLINK's
# binary set, as PLINK's own text (plink-text.ped, a heterozygote's alleles in its order), as
# VCF, bgzipped VCF and BCF (men's calls on the X haploid, as callers write them), and the
# binary set cut to chromosomes 1 and X without the markers of exclude.txt.
set -euo pipefail
plink1.9 --file study --make-bed --out study >/dev/null 2>&1
plink1.9 --bfile study --recode --out plink-text >/dev/null 2>&1
plink1.9 --bfile study --recode vcf-iid --out plink-vcf >/dev/null 2>&1
# The men of study.fam, by column of the VCF: a homozygous call of theirs on the X is haploid.
awk 'NR == FNR { male[$2] = $5 == 1; next }
     /^##/ { print; next }
     /^#CHROM/ { for (i = 10; i <= NF; i++) man[i] = male[$i]; print; next }
     { if ($1 == "23") for (i = 10; i <= NF; i++) if (man[i] && ($i == "0/0" || $i == "1/1")) $i = substr($i, 1, 1)
       print }' OFS='\t' study.fam plink-vcf.vcf >study.vcf
bcftools view --no-version -Oz -o study.vcf.gz study.vcf
bcftools view --no-version -Ob -o study.bcf study.vcf
plink1.9 --bfile study --chr 1,X --exclude exclude.txt --make-bed --out cut >/dev/null 2>&1
rm -f plink-vcf.* plink-text.log plink-text.nosex plink-text.hh study.log study.nosex study.hh cut.log cut.nosex cut.hh
